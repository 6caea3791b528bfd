#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's own sources and tests with the
# compile commands of a build folder (default build-test); any finding fails. scripts/test.sh runs
# it.
# The Windows backend is checked with the commands of the build's cross build (<build>/windows).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$top/build-test}"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "error: no compile commands in $build; configure and build it first" >&2
  exit 1
fi
cd "$top"
compiled=$(python3 -c 'import json,sys; print("\n".join(e["file"] for e in json.load(open(sys.argv[1]))))' \
  "$build/compile_commands.json")
# The tests' build passes GCC-only warning options, which clang does not know.
git ls-files 'src/*.cpp' 'tests/*.cpp' | while read -r file; do
  if grep -qxF "$top/$file" <<<"$compiled"; then echo "$file"; fi
done |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option

# The Windows backend, read as the cross compiler's target with that compiler's own header
# folders, which clang does not find by itself.
windows="$build/windows"
if [[ ! -f "$windows/compile_commands.json" ]]; then
  echo "error: no compile commands of the Windows build in $windows" >&2
  exit 1
fi
cross=$(python3 -c 'import json,shlex,sys; print(shlex.split(json.load(open(sys.argv[1]))[0]["command"])[0])' \
  "$windows/compile_commands.json")
extra=(--extra-arg=--target=i686-w64-mingw32)
while read -r dir; do
  extra+=("--extra-arg=-isystem$dir")
done < <("$cross" -E -x c++ -v - </dev/null 2>&1 |
  sed -n '/^#include <...> search starts here:/,/^End of search list/{//!p}' | sed 's/^ *//')
git ls-files 'src/win32/*.cpp' | xargs -P "$(nproc)" -n 3 clang-tidy -p "$windows" --quiet "${extra[@]}"
