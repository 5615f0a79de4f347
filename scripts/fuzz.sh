#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time, all at once, on a copy of its
# stored corpus: scripts/fuzz.sh [--merge] [SECONDS] (default 30, or
# $TARVIK_FUZZ_SECONDS). Expects the fuzz preset built; the targets are the
# ones that build lists in fuzz-targets.txt. A crash leaves its input in
# build/fuzz/findings. With --merge, the inputs the runs found that reach code
# the stored corpus does not are then added to fuzz/corpus/TARGET (libFuzzer's
# -merge=1), to be committed.
set -euo pipefail
cd "$(dirname "$0")/.."
merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi
seconds="${1:-${TARVIK_FUZZ_SECONDS:-30}}"
list=build/fuzz/fuzz/fuzz-targets.txt
work=build/fuzz/fuzz-work
if [ ! -s "$list" ]; then
  echo "fuzz: no $list: build the fuzz preset first (cmake --preset fuzz && cmake --build --preset fuzz)" >&2
  exit 1
fi
mkdir -p build/fuzz/findings
pids=()
names=()
programs=()
while read -r name program; do
  corpus="fuzz/corpus/$name"
  mkdir -p "$corpus"
  rm -rf "${work:?}/$name" && mkdir -p "$work/$name"
  cp -r "$corpus/." "$work/$name/"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" "$work/$name" \
    >"$work/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
  programs+=("$program")
done <"$list"
passed=0
failed=0
for i in "${!pids[@]}"; do
  name="${names[$i]}"
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs, no failure"
    if [ "$merge" -eq 1 ]; then
      before=$(find "fuzz/corpus/$name" -type f | wc -l)
      "${programs[$i]}" -merge=1 -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        "fuzz/corpus/$name" "$work/$name" >"$work/$name.merge.log" 2>&1
      echo "fuzz $name: corpus $before -> $(find "fuzz/corpus/$name" -type f | wc -l) files"
    fi
  else
    failed=$((failed + 1))
    echo "fuzz $name: FAILED, see $work/$name.log"
    tail -n 30 "$work/$name.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
