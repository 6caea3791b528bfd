#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything, runs clang-tidy and every
# test: unit and backend tests under the address and undefined-behaviour sanitizers, the
# build-data checks, the end-to-end tests under Xvfb, and a short run of each fuzzer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-test"
"$top/scripts/install-deps.sh"
# Formatting is part of the build's contract: checked before anything is built.
if ! (cd "$top" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror); then
  echo "error: sources are not formatted; run clang-format -i on the files above" >&2
  exit 1
fi
# The tests are off in a plain build; this command is where they are built.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVREL_TESTS=ON
cmake --build "$build" -j "$(nproc)"
# The static checks of .clang-tidy over the project's sources.
"$top/scripts/tidy.sh" "$build"
# Parsers and writers of outside text, fuzzed briefly; scripts/fuzz.sh runs them longer.
"$top/scripts/fuzz.sh" 30
# Last, so that the test runner's summary closes the output.
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
