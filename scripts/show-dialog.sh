#!/usr/bin/env bash
# Shows the program on the display in $DISPLAY, types an address into it,
# saves a screenshot and closes it: the proof that it runs where nobody looks.
# show-dialog.sh PROGRAM.exe WINEPREFIX SCREENSHOT.png
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=dialog-window.sh
. "$here/dialog-window.sh"
"$here/wine-run.sh" --prefix "$2" "$1" &
program_pid=$!
trap 'kill "$program_pid" 2>/dev/null || true' EXIT
window="$(focus_dialog_window)"
xdotool type --delay 10 'http://dl.example.cn/files/tarvik-1.0.zip'
sleep 1
import -window root "$3"
xdotool key Escape
wait "$program_pid" || true
trap - EXIT
echo "The dialog ran on a virtual display (window $window); screenshot: $3"
