#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds with warnings as errors, runs
# every test with ctest, then the same suite under the address and undefined-behaviour
# sanitizers, then each file-reader fuzzer for a bounded time.
#
#   scripts/test.sh            everything
#   KARVEX_QUICK=1 scripts/test.sh   the optimised build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)

echo "== build and test (ci preset)"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

if [ "${KARVEX_QUICK:-0}" = "1" ]; then
  exit 0
fi

echo "== build and test (asan preset: address + undefined)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== fuzz the file readers"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash scripts/fuzz.sh "${KARVEX_FUZZ_SECONDS:-60}"
