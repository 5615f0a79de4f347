#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time, all at once, on a copy of the
# stored corpus: scripts/fuzz.sh [SECONDS] (default 30, or $TARVIK_FUZZ_SECONDS).
# Expects the fuzz preset built. A crash leaves its input in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${TARVIK_FUZZ_SECONDS:-30}}"
bin=build/fuzz/fuzz
work=build/fuzz/fuzz-work
mkdir -p build/fuzz/findings
pids=()
names=()
for target in fuzz/corpus/*/; do
  name="$(basename "$target")"
  rm -rf "$work/$name" && mkdir -p "$work/$name"
  cp "$target"* "$work/$name/"
  "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" "$work/$name" \
    >"$work/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
passed=0
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    echo "fuzz ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/${names[$i]}.log" | grep -o '[0-9]*$') runs, no failure"
  else
    failed=$((failed + 1))
    echo "fuzz ${names[$i]}: FAILED, see $work/${names[$i]}.log"
    tail -n 30 "$work/${names[$i]}.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
