#!/usr/bin/env bash
# Gives the Wine prefix in $WINEPREFIX a font for the dialog's face name: Wine
# has no 微软雅黑 of its own, so the name is replaced by an installed CJK font.
set -euo pipefail
reg_file="$(mktemp --suffix=.reg)"
trap 'rm -f "$reg_file"' EXIT
printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"微软雅黑"="WenQuanYi Micro Hei"\r\n"Microsoft YaHei"="WenQuanYi Micro Hei"\r\n"SimSun"="WenQuanYi Micro Hei"\r\n"宋体"="WenQuanYi Micro Hei"\r\n' \
  | iconv -f UTF-8 -t GB18030 >"$reg_file"
LC_ALL=zh_CN.UTF-8 wine regedit "$reg_file" >/dev/null 2>&1 || true
wineserver --wait || true
