#!/usr/bin/env bash
# The bash completion of tarvik-cli, loaded as bash-completion loads it: each
# case is a command line, cursor at its end, and the words it completes to.
# completion_test.sh tarvik-cli.bash-completion
set -euo pipefail
# shellcheck source=../cli/tarvik-cli.bash-completion
. "$1"
[ "$(complete -p tarvik-cli)" = "complete -F _tarvik_cli tarvik-cli" ]

files="$(mktemp -d)"
trap 'rm -rf "$files"' EXIT
touch "$files/links.txt" "$files/other.html"

failures=0
while IFS='|' read -r line expected; do
  line="${line//FILES/$files}"
  expected="${expected//FILES/$files}"
  read -ra COMP_WORDS <<<"$line"
  if [[ "$line" == *" " ]]; then COMP_WORDS+=(""); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tarvik_cli || true
  if [ "${COMPREPLY[*]}" != "$expected" ]; then
    echo "'$line' completes to '${COMPREPLY[*]}', expected '$expected'"
    failures=$((failures + 1))
  fi
done <<'CASES'
tarvik-cli --to |plain thunder flashget qqdl rayfile uri aria2 all
tarvik-cli -t a|aria2 all
tarvik-cli --from |plain thunder flashget qqdl rayfile
tarvik-cli -f q|qqdl
tarvik-cli --from a|
tarvik-cli --charset |auto raw utf-8 gbk big5 shift_jis euc-jp euc-kr
tarvik-cli --charset e|euc-jp euc-kr
tarvik-cli --charset u|utf-8
tarvik-cli -s |
tarvik-cli --st|--strict
tarvik-cli --in|--input-file
tarvik-cli --ex|--extract
tarvik-cli --jo|--jobs
tarvik-cli -|-f --from -t --to --charset -s --strict -x --extract -i --input-file -j --jobs --open --downloader --register-handler --unregister-handler -h --help -V --version
tarvik-cli --open thunder://x --downloader a|aria2c aria2-rpc
tarvik-cli --un|--unregister-handler
tarvik-cli --v|--version
tarvik-cli -i FILES/li|FILES/links.txt
tarvik-cli --to qqdl --input-file FILES/o|FILES/other.html
tarvik-cli --to qqdl http|
CASES
[ "$failures" -eq 0 ] && echo "completion: every case completes as expected"
