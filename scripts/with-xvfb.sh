#!/usr/bin/env bash
# Runs a command with a display: the one in $DISPLAY, or else a virtual one
# (Xvfb) started for the command and stopped after it.
# with-xvfb.sh COMMAND [ARG...]
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
for number in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=":$number" "$@"
