#!/usr/bin/env bash
# Builds the Windows program, build-windows/tavrel.exe, with mingw-w64: installs what is missing
# (scripts/packages.txt), then cross-compiles in release mode. Build settings may follow, for
# example -DTAVREL_CHANNEL_ID=17.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-windows"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DTAVREL_TESTS=OFF "$@"
cmake --build "$build" -j 2
if [ -f "$build/tavrel.exe" ]; then
  echo "Built $build/tavrel.exe"
fi
