#!/usr/bin/env bash
# Runs one test program of the Windows build under Wine, in a Wine prefix of its own that is
# removed afterwards, and passes only when the program wrote a passing verdict to its result file
# (Wine does not always hand back the program's exit code).
#   scripts/wine-test.sh [--display] [--tray] program.exe [arguments...]
# --display runs it on a virtual X screen of its own (Xvfb); --tray also starts trayer there, the
# XEmbed notification area Wine docks tray icons into.
set -euo pipefail
display=0
tray=0
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=1 ;;
    --tray) display=1 tray=1 ;;
    *) break ;;
  esac
  shift
done
program=$1
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-wine.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all TAVREL_TEST_RESULT="$work/result.txt"
xvfb_pid=
tray_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$display" = 1 ]; then
  # Xvfb picks a free display number and writes it to the descriptor.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  exec 3>&-
  [ -s "$work/display" ] || { echo "error: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  if [ "$tray" = 1 ]; then
    trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
      >"$work/trayer.log" 2>&1 &
    tray_pid=$!
  fi
else
  unset DISPLAY
fi

# No Mono or Gecko to offer: the prefix is made without asking for them.
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$work/wineboot.log" 2>&1 || { echo "error: wineboot failed" >&2; cat "$work/wineboot.log" >&2; exit 1; }
status=0
wine "$program" "$@" || status=$?
wineserver -w || true
if [ ! -s "$TAVREL_TEST_RESULT" ]; then
  echo "error: $program wrote no result (Wine's exit code $status)" >&2
  exit 1
fi
verdict=$(cat "$TAVREL_TEST_RESULT")
echo "result: $verdict"
case "$verdict" in
  "PASS 0 passed"*) echo "error: no test ran" >&2; exit 1 ;;
  PASS*) exit 0 ;;
  *) exit 1 ;;
esac
