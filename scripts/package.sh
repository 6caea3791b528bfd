#!/usr/bin/env bash
# Installs what is missing, builds the client for its partner channel in release mode and makes
# its Debian package in build-package/. Build settings may follow, e.g. -DTAVREL_CHANNEL_ID=17.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-package"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF "$@"
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
echo "Package: $(ls "$build"/*.deb)"
