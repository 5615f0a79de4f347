#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh [--prefix DIR] PROGRAM [ARG...]
# The prefix (default: $WINEPREFIX, else build/wineprefix) is made on first
# use; concurrent first uses wait for one another. Wine runs in the Chinese
# locale, so that the ANSI code page is 936 as on the program's home systems,
# unless $TARVIK_WINE_LOCALE names another.
set -euo pipefail

prefix="${WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix}"
if [ "${1:-}" = "--prefix" ]; then
  prefix="$2"
  shift 2
fi

mkdir -p "$prefix"
export WINEPREFIX="$(cd "$prefix" && pwd)"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ -n "${TARVIK_WINE_LOCALE:-}" ]; then
  export LC_ALL="$TARVIK_WINE_LOCALE"
elif locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  export LC_ALL=zh_CN.UTF-8
fi

if [ ! -f "$WINEPREFIX/.tarvik-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.tarvik-ready" ]; then
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
    "$(dirname "$0")/wine-prefix-setup.sh"
    touch "$WINEPREFIX/.tarvik-ready"
  fi
  exec 9>&-
fi

exec wine "$@"
