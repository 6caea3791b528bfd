#!/usr/bin/env bash
# Builds the program and prints its start-up, hand-off and memory figures, and how its memory
# grows over many POST hand-offs and after a flood of page windows.
# Usage: bench/run.sh [runs] [hand-offs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_TESTS=ON >/dev/null
cmake --build "$build" --target startup_bench handoff_memory_bench popup_flood_bench -j "$(nproc)"
"$build/bench/startup_bench" "${1:-5}"
"$build/bench/handoff_memory_bench" "${2:-60}"
"$build/bench/popup_flood_bench"
