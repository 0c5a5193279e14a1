#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests and the end-to-end tests,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for
# a bounded time, and the benchmarks (which report numbers and never fail on timing).
#   FUZZ_SECONDS=N  seconds per fuzz target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
build=${BUILD_DIR:-build}

# The options are passed every time: CMake keeps them in the build folder's cache, and the run
# command configures the same folder with the tests off.
echo "== build and test"
scripts/build.sh -DQUORAVELLIAN_TESTS=ON -DQUORAVELLIAN_SANITIZE=OFF
logs=$build/test-logs
rm -rf "$logs" && mkdir -p "$logs"
ctest --test-dir "$build" -N -L 'e2e|install' >"$logs/e2e-names"
status=0
ctest --test-dir "$build" --no-tests=error --output-on-failure -j"$(nproc)" | tee "$logs/build.log" || status=1

echo "== sanitizers"
scripts/sanitize.sh build-asan | tee "$logs/sanitize.log" || status=1

echo "== fuzzing"
fuzz/run.sh build-fuzz --seconds "${FUZZ_SECONDS:-60}" || status=1

echo "== benchmarks"
bench/run.sh --quick --build-dir build-bench --output build-bench/results.md || status=1

# One closing line for both test runs, "tests: N passed, N failed", or what made the run fail.
scripts/test-summary.sh "$logs" || status=1
exit "$status"
