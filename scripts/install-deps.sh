#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v -e '^#' -e '^$' "$here/packages.txt")
# wine32 is built for i386 only: apt finds it once dpkg knows that architecture.
add_i386=0
if printf '%s\n' "${wanted[@]}" | grep -qx wine32 &&
  ! dpkg --print-foreign-architectures | grep -qx i386; then
  add_i386=1
fi
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "error: these Debian packages are missing and installing them needs root (run with sudo)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ "$add_i386" = 1 ]; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
