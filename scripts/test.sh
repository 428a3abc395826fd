#!/usr/bin/env bash
# The whole test suite: installs what is missing, then runs its stages one after another:
#
#   ci     the optimised build with warnings as errors, every test with ctest
#   asan   the same suite under the address and undefined-behaviour sanitizers
#   tsan   the suite without the window backend under the thread sanitizer
#   fuzz   each libFuzzer target for a bounded time (KARVEX_FUZZ_SECONDS, default 60)
#
#   scripts/test.sh                  everything
#   KARVEX_QUICK=1 scripts/test.sh   the ci stage only
#
# Every stage runs even when an earlier one fails. The last line sums them up as
# "N passed, N failed": each test of each build counts once, each fuzz target once, a build
# that fails counts as one failure, skipped tests count as neither. The exit status is 0
# only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

jobs=$(nproc)
passed=0
failed=0

# summary: the last line, and the exit status.
summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

if ! bash scripts/setup.sh test; then
  echo "setup failed: the test tools are not installed"
  failed=$((failed + 1))
  summary
fi

# build PRESET: configures and builds it; false (after counting one failure) when either fails.
build() {
  if cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"; then
    return 0
  fi
  echo "-- $1: the build failed"
  failed=$((failed + 1))
  return 1
}

# count_junit FILE STATUS: the number of test cases with that status in ctest's JUnit file.
count_junit() {
  grep -o "<testcase [^>]*status=\"$2\"" "$1" | wc -l
}

# ctest_stage PRESET [WRAPPER...]: builds PRESET and runs its tests (through WRAPPER, if any),
# adding them to the counts.
ctest_stage() {
  local preset=$1
  shift
  echo "== build and test ($preset preset)"
  build "$preset" || return 0
  local junit="$root/build/$preset/test-results.xml"
  rm -f "$junit"
  "$@" ctest --preset "$preset" -j "$jobs" --no-tests=error --output-junit "$junit"
  local status=$?
  local run=0 fail=0 notrun=0
  if [ -f "$junit" ]; then
    run=$(count_junit "$junit" run)
    fail=$(count_junit "$junit" fail)
    notrun=$(count_junit "$junit" notrun)
  fi
  # ctest failed without a failed test to show for it (no tests, no results file).
  if [ "$status" -ne 0 ] && [ "$fail" -eq 0 ]; then
    echo "-- $preset: ctest exited with status $status"
    fail=1
  fi
  echo "-- $preset: $run passed, $fail failed, $notrun skipped"
  passed=$((passed + run))
  failed=$((failed + fail))
}

# fuzz_stage: builds the fuzz preset and runs every fuzzer for a bounded time.
fuzz_stage() {
  echo "== fuzz (fuzz preset, ${KARVEX_FUZZ_SECONDS:-60} s per target)"
  build fuzz || return 0
  local log="$root/build/fuzz/fuzz-results.txt"
  bash scripts/fuzz.sh "${KARVEX_FUZZ_SECONDS:-60}" | tee "$log"
  local status=${PIPESTATUS[0]}
  local ok bad
  ok=$(grep -c '^fuzz result: .* passed$' "$log")
  bad=$(grep -c '^fuzz result: .* failed$' "$log")
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then
    echo "-- fuzz: scripts/fuzz.sh exited with status $status"
    bad=1
  fi
  echo "-- fuzz: $ok passed, $bad failed"
  passed=$((passed + ok))
  failed=$((failed + bad))
}

# The thread sanitizer needs a memory layout that some kernels' address randomisation
# breaks; where the system allows it, its tests run with the randomisation off.
tsan_wrapper=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  tsan_wrapper=(setarch "$(uname -m)" -R)
fi

ctest_stage ci
if [ "${KARVEX_QUICK:-0}" != "1" ]; then
  ctest_stage asan
  ctest_stage tsan "${tsan_wrapper[@]}"
  fuzz_stage
fi
summary
