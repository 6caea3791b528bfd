#!/usr/bin/env bash
# Installs what is missing, builds the client for the bundled demo portal and plays the demo.
# With a display the client opens and you sign in and play. Without one the whole road is played
# under Xvfb: sign-in, hand-off, game page; a picture of each window lands in demo-output/ and the
# README's pictures in docs/ are refreshed.
#
# Optional settings, for the tests: TAVREL_DEMO_BUILD (build folder, default build-demo),
# TAVREL_DEMO_OUTPUT (default demo-output), TAVREL_DEMO_DOCS (default docs; empty leaves the
# README's pictures alone).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVREL_DEMO_BUILD:-$top/build-demo}
out=${TAVREL_DEMO_OUTPUT:-$top/demo-output}
docs=${TAVREL_DEMO_DOCS-$top/docs}

"$top/scripts/install-deps.sh"
mkdir -p "$build" "$out"

run=$(mktemp -d)
portal=
stop_portal() {
  if [ -n "$portal" ]; then
    kill "$portal" 2>/dev/null || true
    wait "$portal" 2>/dev/null || true
    portal=
  fi
  rm -rf "$run"
}
trap stop_portal EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The portal starts first, so the port the client is built for is already held; the port of the
# last run is tried first, so that an unchanged tree needs no new build.
events="$out/portal-events.txt"
: >"$events"
last_port=$(cat "$build/demo-port" 2>/dev/null || echo 0)
python3 "$top/demo/portal.py" --port "$last_port" --port-file "$run/port" --events "$events" &
portal=$!
for _ in $(seq 100); do
  [ -s "$run/port" ] && break
  if ! kill -0 "$portal" 2>/dev/null; then
    echo "error: the demo portal (demo/portal.py) did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$run/port" ]; then
  echo "error: the demo portal (demo/portal.py) bound no port within 10 seconds" >&2
  exit 1
fi
port=$(cat "$run/port")
echo "$port" >"$build/demo-port"
echo "Demo portal: http://127.0.0.1:$port/login"

# An ordinary build whose catalogue holds one row, pointing at the portal.
sed "s/@PORT@/$port/g" "$top/demo/channels.tsv.in" >"$run/channels.tsv"
if ! cmp -s "$run/channels.tsv" "$build/channels.tsv"; then
  cp "$run/channels.tsv" "$build/channels.tsv"
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_TESTS=OFF \
  -DTAVREL_CHANNELS="$build/channels.tsv" -DTAVREL_CHANNEL_ID=121 >/dev/null
cmake --build "$build" --target tavrel tavrel_demo_driver -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the client: sign in with any name and password. Close it to stop the portal."
  "$build/tavrel"
  exit 0
fi

echo "No display found: playing the demo road under Xvfb (xvfb-run -a)."
rm -f "$out"/launcher*.png "$out"/game*.png
if ! xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  "$build/demo/tavrel_demo_driver" --program "$build/tavrel" --events "$events" --out "$out"; then
  echo "error: the demo road did not complete (see above; the client's log is $out/client.log," \
    "what the portal saw is $events)" >&2
  exit 1
fi
for picture in launcher game; do
  if [ ! -s "$out/$picture.png" ] || [ ! -s "$out/$picture-small.png" ]; then
    echo "error: the demo road left no $out/$picture.png" >&2
    exit 1
  fi
done
if [ -n "$docs" ]; then
  mkdir -p "$docs"
  cp "$out/launcher-small.png" "$docs/launcher.png"
  cp "$out/game-small.png" "$docs/game.png"
  echo "Refreshed the README's pictures in $docs/"
fi
echo "Done: $out/launcher.png (launcher with the login page), $out/game.png (game window)."
