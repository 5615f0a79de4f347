#!/usr/bin/env bash
# Settles the new Wine prefix in $WINEPREFIX for the program and its tests:
# - a font for the dialog's face name: Wine has no 微软雅黑 of its own, so the
#   name is replaced by an installed CJK font;
# - windows that Wine frames itself (caption, close box), since a virtual
#   display has no window manager to do it.
set -euo pipefail
reg_file="$(mktemp --suffix=.reg)"
trap 'rm -f "$reg_file"' EXIT
{
  printf '\xff\xfe'
  printf '%s\r\n' \
    'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"微软雅黑"="WenQuanYi Micro Hei"' \
    '"Microsoft YaHei"="WenQuanYi Micro Hei"' \
    '"宋体"="WenQuanYi Micro Hei"' \
    '"SimSun"="WenQuanYi Micro Hei"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' \
    '"Managed"="N"' '' | iconv -f UTF-8 -t UTF-16LE
} >"$reg_file"
wine regedit /S "$reg_file" >/dev/null 2>&1 || true
wineserver --wait || true
