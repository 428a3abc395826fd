#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for a bounded time (seconds, default 60) from its seed
# corpus in fuzz/corpus/NAME. A crash, leak or time-out fails the run. Each fuzzer ends with
# one line "fuzz result: NAME passed" or "fuzz result: NAME failed" (scripts/test.sh counts
# them).
# Usage: scripts/fuzz.sh [SECONDS] [BUILD_DIR]   (BUILD_DIR defaults to build/fuzz, the
# binary dir of the "fuzz" preset; the targets are in its fuzz/ folder).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build/fuzz}
shopt -s nullglob
fuzzers=("$build"/fuzz/*_fuzz)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "no fuzzers in $build/fuzz: run cmake --preset fuzz && cmake --build --preset fuzz" >&2
  exit 1
fi
status=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  echo "-- $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 "$work" >"$work.log" 2>&1; then
    tail -n 40 "$work.log"
    status=1
    echo "fuzz result: $name failed"
  else
    grep -E 'stat::number_of_executed_units|Done' "$work.log" | tail -n 2 || true
    echo "fuzz result: $name passed"
  fi
  rm -rf "$work" "$work.log"
done
exit $status
