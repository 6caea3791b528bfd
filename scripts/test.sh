#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything, runs clang-tidy and every
# test: unit and backend tests under the address and undefined-behaviour sanitizers, the
# build-data checks, the end-to-end tests under Xvfb, the Windows build's tests under Wine, and a
# short run of each fuzzer. Arguments after the options go to ctest.
#   scripts/test.sh            everything (what CI runs)
#   scripts/test.sh --quick    the inner loop: builds only what the unit and GTK backend tests
#                              need, runs them, and clang-tidy over the files changed since the
#                              merge base with main
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-test"
quick=0
if [[ ${1:-} == --quick ]]; then
  quick=1
  shift
fi
"$top/scripts/install-deps.sh"
started=$SECONDS
step() { printf '== %s (%d s in)\n' "$1" $((SECONDS - started)); }

# Formatting is part of the build's contract: checked before anything is built.
step "formatting"
if ! (cd "$top" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror); then
  echo "error: sources are not formatted; run clang-format -i on the files above" >&2
  exit 1
fi

# Compilations are cached across builds and clones (the Windows and demo builds read the same
# variables); paths under the project folder are hashed relative to it.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
fi
# The end-to-end tests mostly wait on pages and screens: one more at a time than the cores.
jobs=$(($(nproc) + 1))

# The tests are off in a plain build; this command is where they are built.
step "build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVREL_TESTS=ON >/dev/null
if [[ $quick == 1 ]]; then
  cmake --build "$build" -j "$(nproc)" --target unit_tests gtk_backend_tests artwork_check
  step "clang-tidy (files changed since the merge base with main)"
  "$top/scripts/tidy.py" --changed-since main "$build"
  step "tests"
  ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" -L 'unit|gtk' "$@"
  exit
fi
cmake --build "$build" -j "$(nproc)"
# The static checks of .clang-tidy over the project's sources.
step "clang-tidy"
"$top/scripts/tidy.py" "$build"
# Parsers and writers of outside text, fuzzed briefly; scripts/fuzz.sh runs them longer.
step "fuzzing"
"$top/scripts/fuzz.sh" 30
# Last, so that the test runner's summary closes the output. The runner keeps a skipped test's
# words to its log: why the 32-bit Windows tests may be skipped is said here.
step "tests"
"$top/scripts/wine-test.sh" --probe-32 || [[ $? == 77 ]]
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" "$@"
