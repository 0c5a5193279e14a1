#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests and the end-to-end test,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for
# a bounded time, and the benchmarks (which report numbers and never fail on timing).
#   FUZZ_SECONDS=N  seconds per fuzz target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== build and test"
scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" | tee -a "$log"

echo "== sanitizers"
scripts/sanitize.sh build-asan | tee -a "$log"

echo "== fuzzing"
fuzz/run.sh build-fuzz --seconds "${FUZZ_SECONDS:-60}"

echo "== benchmarks"
bench/run.sh --quick --build-dir build-bench --output build-bench/results.md

# One closing line for both test runs: "N passed, N failed".
awk '/tests passed, [0-9]+ tests failed out of/ { total += $NF; failed += $(NF-5) }
     END { print "tests: " total - failed " passed, " failed " failed" }' "$log"
