#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests and the end-to-end tests,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for
# a bounded time, and the benchmarks (which report numbers and never fail on timing).
#   FUZZ_SECONDS=N  seconds per fuzz target (default 60)
# Every step runs even when an earlier one failed; the closing lines name each step that failed,
# with its exit status, the checks that were skipped, and "tests: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
logs=$build/test-logs
failed_steps=()

# run_step NAME COMMAND...: runs one step and keeps its status for the closing lines.
run_step() {
  local name=$1 status
  shift
  echo "== $name"
  "$@"
  status=$?
  [ "$status" -eq 0 ] || failed_steps+=("$name exited $status")
  return "$status"
}

# The options are passed every time: CMake keeps them in the build folder's cache, and the run
# command configures the same folder with the tests off.
build_and_list() {
  scripts/build.sh -DQUORAVELLIAN_TESTS=ON -DQUORAVELLIAN_SANITIZE=OFF &&
    rm -rf "$logs" && mkdir -p "$logs" &&
    ctest --test-dir "$build" -N -L 'e2e|install' >"$logs/e2e-names"
}
unit_and_e2e() { ctest --test-dir "$build" --no-tests=error --output-on-failure -j"$(nproc)" | tee "$logs/build.log"; }
sanitizers() { scripts/sanitize.sh build-asan | tee "$logs/sanitize.log"; }

run_step "installing packages" scripts/install-deps.sh test
if run_step build build_and_list; then
  run_step "unit and end-to-end tests" unit_and_e2e
else
  failed_steps+=("unit and end-to-end tests did not run")
fi
mkdir -p "$logs"
run_step sanitizers sanitizers
run_step fuzzing fuzz/run.sh build-fuzz --seconds "${FUZZ_SECONDS:-60}"
run_step benchmarks bench/run.sh --quick --build-dir build-bench --output build-bench/results.md

scripts/test-summary.sh "$logs" "${failed_steps[@]}"
