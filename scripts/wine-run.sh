#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh [--prefix DIR] PROGRAM [ARG...]
# The prefix (default: $WINEPREFIX, else build/wineprefix) is made on first
# use and given the settings below, again whenever they change; concurrent
# uses wait for one another meanwhile. Wine runs in the Chinese locale, so
# that the ANSI code page is 936 as on the program's home systems, unless
# $TARVIK_WINE_LOCALE names another.
set -euo pipefail

prefix="${WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix}"
if [ "${1:-}" = "--prefix" ]; then
  prefix="$2"
  shift 2
fi

mkdir -p "$prefix"
WINEPREFIX="$(cd "$prefix" && pwd)"
export WINEPREFIX
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ -n "${TARVIK_WINE_LOCALE:-}" ]; then
  export LC_ALL="$TARVIK_WINE_LOCALE"
elif locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  export LC_ALL=zh_CN.UTF-8
fi

# Wine's own fonts, from fonts-wine: Marlett draws the caption buttons (×),
# Tahoma the captions. Debian's Wine 8 looks for them under "<data
# dir>\../fonts", a path it cannot open, so that without the folder named as
# a font path the close box shows the letter "r".
wine_fonts=/usr/share/wine/fonts
if [ ! -f "$wine_fonts/marlett.ttf" ]; then
  echo "wine-run.sh: no $wine_fonts/marlett.ttf (package fonts-wine): the caption buttons show letters" >&2
fi

# The prefix's settings, as a registry file:
# - a font for the dialog's face name: Wine has no 微软雅黑 of its own, so the
#   name is replaced by an installed CJK font;
# - Wine's own fonts (above);
# - windows that Wine frames itself (caption, close box), since a virtual
#   display has no window manager to do it;
# - the foreground window follows the X input focus: with no window manager
#   there is no WM_TAKE_FOCUS message to tell Wine which window is active.
settings() {
  printf '%s\r\n' \
    'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"微软雅黑"="WenQuanYi Micro Hei"' \
    '"Microsoft YaHei"="WenQuanYi Micro Hei"' \
    '"宋体"="WenQuanYi Micro Hei"' \
    '"SimSun"="WenQuanYi Micro Hei"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts]' \
    "\"Path\"=\"Z:${wine_fonts//\//\\\\}\"" '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' \
    '"Managed"="N"' \
    '"UseTakeFocus"="N"' ''
}

stamp="$WINEPREFIX/.tarvik-ready"
wanted="$(settings | md5sum | cut -d' ' -f1)"
if [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init >/dev/null 2>&1 || true
      wineserver --wait || true
    fi
    reg_file="$(mktemp --suffix=.reg)"
    { printf '\xff\xfe' && settings | iconv -f UTF-8 -t UTF-16LE; } >"$reg_file"
    if ! wine regedit /S "$reg_file" >/dev/null 2>&1; then
      rm -f "$reg_file"
      echo "wine-run.sh: regedit could not apply the settings to $WINEPREFIX" >&2
      exit 1
    fi
    rm -f "$reg_file"
    wineserver --wait || true
    echo "$wanted" >"$stamp"
  fi
  exec 9>&-
fi

exec wine "$@"
