#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs them side by side, each for SECONDS
# (default 600), under the address and undefined-behaviour sanitizers, starting from the inputs kept
# in fuzz/corpus/. A crash or a broken property ends the script with a non-zero exit; the input that
# did it is kept in build-fuzz/crashes/. Inputs the fuzzers find are kept in build-fuzz/corpus/ for
# the next run.
# Usage: scripts/fuzz.sh [seconds] [target...]
#   targets: catalogue launch_rules percent_encoding desktop_entry
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(catalogue launch_rules percent_encoding desktop_entry)
fi
"$top/scripts/install-deps.sh"
cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$build/crashes"
# The targets run side by side, each for the whole time.
declare -A runs
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
           -artifact_prefix="$build/crashes/$target-")
  if [ -f "$top/fuzz/$target.dict" ]; then
    options+=(-dict="$top/fuzz/$target.dict")
  fi
  echo "fuzzing $target for ${seconds} s"
  "$build/${target}_fuzzer" "${options[@]}" "$build/corpus/$target" "$top/fuzz/corpus/$target" \
    >"$build/$target.log" 2>&1 &
  runs[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
  log="$build/$target.log"
  if ! wait "${runs[$target]}"; then
    tail -n 40 "$log" >&2
    echo "error: the $target fuzzer found a fault; the input is in $build/crashes/ (log: $log)" >&2
    failed=1
    continue
  fi
  echo "$target:"
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
exit "$failed"
