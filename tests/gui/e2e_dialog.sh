#!/usr/bin/env bash
# The program as a user runs it: started under Wine, real keystrokes through
# X into its plain field, the other fields read back by a second process, then
# Esc ends it with exit code 0.
# e2e_dialog.sh PROGRAM.exe FIELD_READER.exe WINEPREFIX
set -euo pipefail
program="$1"
reader="$2"
prefix="$3"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../../scripts/lib/dialog-window.sh
. "$here/../../scripts/lib/dialog-window.sh"
wine_run() { "$here/../../scripts/wine-run.sh" --prefix "$prefix" "$@"; }

wine_run "$program" &
program_pid=$!
trap 'kill "$program_pid" 2>/dev/null || true' EXIT

window="$(focus_dialog_window)"
xdotool type --delay 15 'http://a.b/c'

expected="$(printf '%s\n' 'http://a.b/c' 'thunder://QUFodHRwOi8vYS5iL2NaWg==' \
  'flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=' 'qqdl://aHR0cDovL2EuYi9j' \
  'fs2you://YS5iL2M=')"
fields=""
for _ in $(seq 100); do
  fields="$(wine_run "$reader" | tr -d '\r')" || true
  [ "$fields" = "$expected" ] && break
  sleep 0.2
done
if [ "$fields" != "$expected" ]; then
  printf 'fields read back:\n%s\nexpected:\n%s\n' "$fields" "$expected"
  exit 1
fi

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
status=0
wait "$program_pid" || status=$?
trap - EXIT
if [ "$status" -ne 0 ]; then
  echo "the program ended with exit code $status"
  exit 1
fi
echo "e2e: typed into the plain field, read back four links, Esc ended the program"
