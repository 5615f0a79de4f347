#!/usr/bin/env bash
# Sets everything up and runs the program: the converter dialog, under Wine.
# With no display it runs on a virtual one, types an address into the dialog,
# saves a screenshot as proof and says where.
# scripts/run.sh --screenshot FILE.png does only that last part, on the display
# in $DISPLAY, with the program already built.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/windows/app/tarvik.exe
prefix=build/windows/wineprefix

if [ "${1:-}" = "--screenshot" ]; then
  screenshot="$2"
  # shellcheck source=lib/dialog-window.sh
  . scripts/lib/dialog-window.sh
  scripts/wine-run.sh --prefix "$prefix" "$program" &
  program_pid=$!
  trap 'kill "$program_pid" 2>/dev/null || true' EXIT
  window="$(focus_dialog_window)"
  xdotool type --delay 10 'http://dl.example.cn/files/tarvik-1.0.zip'
  sleep 1
  import -window root "$screenshot"
  xdotool key Escape
  wait "$program_pid" || true
  trap - EXIT
  echo "The dialog ran on display $DISPLAY (window $window); screenshot: $screenshot"
  exit 0
fi

scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tarvik
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec scripts/wine-run.sh --prefix "$prefix" "$program"
fi
exec scripts/with-xvfb.sh scripts/run.sh --screenshot "$PWD/build/windows/tarvik-screenshot.png"
