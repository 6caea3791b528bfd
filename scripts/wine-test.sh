#!/usr/bin/env bash
# Runs one test program of the Windows build under Wine, in a Wine prefix of its own that is
# removed afterwards, and passes only when the program wrote a passing verdict to its result file
# (Wine does not always hand back the program's exit code).
#   scripts/wine-test.sh [--arch 32|64] [--display] [--tray] program.exe [arguments...]
# --arch is the program's: 32-bit programs run under Wine's 32-bit loader, 64-bit ones under its
# 64-bit loader; without it, the program file's header tells. --display runs it on a virtual X
# screen of its own (Xvfb); --tray also starts trayer there, the XEmbed notification area Wine
# docks tray icons into.
#
# Some kernels cannot run 32-bit programs at all. When Wine's 32-bit loader is there but does not
# start, a 32-bit program's run is skipped: the reason is printed and the exit code is 77, which
# the test runner reports as skipped. TAVREL_WINE32_LOADER and TAVREL_WINE64_LOADER name the
# loaders instead of Debian's. `scripts/wine-test.sh --probe-32` only tells whether 32-bit programs
# run here, the same way (exit code 0 or 77).
set -euo pipefail
readonly skipped=77
# Only a loader that cannot start at all means the machine cannot run 32-bit programs; any other
# failure of it is an error.
probe_32() {
  local loader=$1 probe probe_status=0
  if [ ! -e "$loader" ]; then
    echo "error: Wine's 32-bit loader $loader is missing: install wine32 (scripts/install-deps.sh)" >&2
    exit 1
  fi
  probe=$("$loader" --version 2>&1) || probe_status=$?
  if [ "$probe_status" = 126 ] || [ "$probe_status" = 127 ]; then
    # The shell's own message, without where in this script it came from.
    probe=$(tr '\n' ' ' <<<"$probe" | sed -e 's/^.*: line [0-9]*: //' -e 's/ *$//')
    echo "skipped: this machine cannot run 32-bit programs ($probe)"
    exit "$skipped"
  elif [ "$probe_status" != 0 ]; then
    echo "error: $loader --version failed with exit code $probe_status: $probe" >&2
    exit 1
  fi
}
if [ "${1:-}" = --probe-32 ]; then
  probe_32 "${TAVREL_WINE32_LOADER:-/usr/lib/wine/wine}"
  echo "32-bit Windows programs run here"
  exit 0
fi

arch=
display=0
tray=0
while [ $# -gt 0 ]; do
  case "$1" in
    --arch)
      arch=${2:-}
      shift
      ;;
    --display) display=1 ;;
    --tray) display=1 tray=1 ;;
    *) break ;;
  esac
  shift
done
program=$1
shift
[ -f "$program" ] || { echo "error: no program $program" >&2; exit 1; }

# The machine type of the PE header: 0x14c for x86, 0x8664 for x86-64.
header_arch() {
  local offset machine
  offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$1" | tr -d ' ')
  case "$machine" in
    014c) echo 32 ;;
    8664) echo 64 ;;
    *) echo "unknown machine type $machine" ;;
  esac
}
built=$(header_arch "$program")
case "$built" in
  32 | 64) ;;
  *) echo "error: $program is not a Windows program for x86 or x86-64 ($built)" >&2; exit 1 ;;
esac
if [ -n "$arch" ] && [ "$arch" != "$built" ]; then
  echo "error: $program is a $built-bit program, not a $arch-bit one" >&2
  exit 1
fi

if [ "$built" = 32 ]; then
  loader=${TAVREL_WINE32_LOADER:-/usr/lib/wine/wine}
  probe_32 "$loader"
  server=wineserver
else
  # Debian's wine command prefers the 32-bit loader when both are installed: the 64-bit one is
  # named, and its own server with it.
  loader=${TAVREL_WINE64_LOADER:-/usr/lib/wine/wine64}
  [ -x "$loader" ] || { echo "error: Wine's 64-bit loader $loader is missing: install wine64" >&2; exit 1; }
  server=wineserver
  if [ -x /usr/lib/wine/wineserver64 ]; then
    server=/usr/lib/wine/wineserver64
    export WINESERVER="$server"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-wine.XXXXXX")
# WINELOADER is the loader Wine starts further programs with (wineboot's, the test's own).
export WINEPREFIX="$work/prefix" WINEDEBUG=-all TAVREL_TEST_RESULT="$work/result.txt"
# Wine links the prefix's desktop to the user's own (the home itself where there is no Desktop
# folder): a home of the run's own keeps the program's shortcut off the user's desktop and apart
# from a run for the other processor beside it.
mkdir -p "$work/home/Desktop"
export HOME="$work/home"
# Wine's server makes its socket's folder in TMPDIR and leaves it behind when it ends.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
unset XDG_CONFIG_HOME XDG_DESKTOP_DIR
export WINELOADER="$loader"
xvfb_pid=
tray_pid=
cleanup() {
  "$server" -k >/dev/null 2>&1 || true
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
WINEDLLOVERRIDES="mscoree,mshtml=" "$loader" wineboot -i >"$work/wineboot.log" 2>&1 || { echo "error: wineboot failed" >&2; cat "$work/wineboot.log" >&2; exit 1; }
status=0
"$loader" "$program" "$@" || status=$?
"$server" -w || true
if [ ! -s "$TAVREL_TEST_RESULT" ]; then
  echo "error: $program wrote no result (Wine's exit code $status)" >&2
  exit 1
fi
verdict=$(cat "$TAVREL_TEST_RESULT")
echo "result: $verdict ($built-bit Wine)"
case "$verdict" in
  "PASS 0 passed"*) echo "error: no test ran" >&2; exit 1 ;;
  PASS*) exit 0 ;;
  *) exit 1 ;;
esac
