#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's own sources with the compile
# commands of a build folder (default build-test); any finding fails. scripts/test.sh runs it.
# Sources this build does not compile (the Windows backend, built by the cross compiler) are left
# to a build that has their commands.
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
git ls-files 'src/*.cpp' | while read -r file; do
  if grep -qxF "$top/$file" <<<"$compiled"; then echo "$file"; fi
done |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
