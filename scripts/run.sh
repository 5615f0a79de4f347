#!/usr/bin/env bash
# Sets everything up and runs the program: the converter dialog, under Wine.
# With no display it runs on a virtual one, types an address into the dialog,
# saves a screenshot as proof and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tarvik
program=build/windows/app/tarvik.exe
prefix=build/windows/wineprefix
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec scripts/wine-run.sh --prefix "$prefix" "$program"
fi
exec scripts/with-xvfb.sh scripts/show-dialog.sh "$program" "$prefix" \
  "$PWD/build/windows/tarvik-screenshot.png"
