#!/usr/bin/env bash
# Builds the program in release mode and compares it with surf, a minimal browser on the same
# engine: start-up, memory and idle processor time at the login and at the game screen, the
# hand-off, the program's size, and memory growth over many F5 reloads of the game page.
# Usage: bench/compare.sh [runs] [reloads]
# The fixture server listens on 127.0.0.1:$TAVREL_BENCH_PORT (default 38917).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-compare"
"$top/scripts/install-deps.sh"
# surf is the yardstick only, so it is installed here and not with the client's packages.
if ! dpkg-query -W -f='${Status}' surf 2>/dev/null | grep -q 'install ok installed'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: surf is missing and installing it needs root (run with sudo)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends surf
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=ON \
  -DTAVREL_E2E_PORT="${TAVREL_BENCH_PORT:-38917}" >/dev/null
cmake --build "$build" --target compare_bench -j "$(nproc)"
"$build/bench/compare_bench" "$build/tests/e2e/programs/tavrel_e2e_121" "$build/tavrel" \
  "${1:-5}" "${2:-50}"
