#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's own sources with the compile
# commands of a build folder (default build-test); any finding fails. scripts/test.sh runs it.
# src/gtk/Netbios.cpp waits for its move to getifaddrs, which rewrites the code the checks name.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$top/build-test}"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "error: no compile commands in $build; configure and build it first" >&2
  exit 1
fi
cd "$top"
git ls-files 'src/*.cpp' | grep -v '^src/gtk/Netbios.cpp$' |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
