#!/usr/bin/env bash
# Builds the Windows program with mingw-w64: installs what is missing (scripts/packages.txt), then
# cross-compiles in release mode, for 32-bit Windows into build-windows/tavrel.exe, or with --64
# for 64-bit Windows into build-windows64/tavrel.exe. Build settings may follow, for example
# -DTAVREL_CHANNEL_ID=17.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-windows"
toolchain="$top/cmake/mingw-i686.cmake"
if [ "${1:-}" = --64 ]; then
  shift
  build="$top/build-windows64"
  toolchain="$top/cmake/mingw-x86_64.cmake"
fi
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DTAVREL_TESTS=OFF "$@"
cmake --build "$build" -j 2
if [ -f "$build/tavrel.exe" ]; then
  echo "Built $build/tavrel.exe"
fi
