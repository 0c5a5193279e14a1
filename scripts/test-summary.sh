#!/usr/bin/env bash
# Usage: scripts/test-summary.sh LOG_FOLDER [FAILED_STEP...]
# Reads the logs that scripts/test.sh keeps: one ctest log per run (*.log) and the names of the
# end-to-end and install tests in the build (e2e-names). Prints the checks that were skipped, by
# name, and their count; then one "FAIL: ..." line for each step that failed (as given: "benchmarks
# exited 141"), for a run that executed no test, for a build without end-to-end tests and for each
# of them that did not pass; then "tests: N passed, N failed". Fails when any FAIL line was printed,
# so that the test command never passes having run nothing or having lost a step.
set -uo pipefail
logs=${1:?usage: $0 LOG_FOLDER [FAILED_STEP...]}
shift
failures=()
fail() { failures+=("FAIL: $*"); }

for step in "$@"; do fail "$step"; done

# run_name LOG: which run a log is of, as the closing lines name it.
run_name() {
  case $(basename "$1" .log) in
    build) echo main ;;
    sanitize) echo sanitizer ;;
    *) basename "$1" .log ;;
  esac
}

# ctest counts a skipped test among the passed ones, and lists it under "did not run".
total=0 failed=0 runs=0 skipped=()
for log in "$logs"/*.log; do
  [ -e "$log" ] || continue
  runs=$((runs + 1))
  counts=$(awk '/tests passed, [0-9]+ tests? failed out of/ { print $(NF-5), $NF }' "$log" | tail -n 1)
  if [ -z "$counts" ] || [ "${counts#* }" -eq 0 ]; then
    fail "the run logged in $(basename "$log") executed no test"
    continue
  fi
  failed=$((failed + ${counts% *}))
  total=$((total + ${counts#* }))
  mapfile -t -O "${#skipped[@]}" skipped < <(
    awk -v run="$(run_name "$log")" '
      /^The following tests did not run:/ { listing = 1; next }
      listing && /^[ \t]+[0-9]+ - / { sub(/^[ \t]+[0-9]+ - /, ""); print $0 " in the " run " run"; next }
      { listing = 0 }' "$log")
done
[ "$runs" -gt 0 ] || fail "no test run was logged in $logs"

# "  Test #249: e2e" lines name the end-to-end tests; each must stand as passed in the main run.
mapfile -t e2e < <(sed -n 's/^ *Test *#[0-9]*: *//p' "$logs/e2e-names" 2>/dev/null)
[ "${#e2e[@]}" -gt 0 ] || fail "the build holds no end-to-end test"
for name in "${e2e[@]}"; do
  grep -Eq "Test +#[0-9]+: $name \.+ +Passed" "$logs/build.log" 2>/dev/null ||
    fail "the end-to-end test $name did not pass"
done

for check in "${skipped[@]}"; do echo "SKIPPED: $check"; done
echo "skipped: ${#skipped[@]} checks"
for failure in "${failures[@]}"; do echo "$failure"; done
# A test that was disabled is not in ctest's count; one that skipped is.
counted_skips=$(printf '%s\n' "${skipped[@]}" | grep -c ' (Skipped) in the ')
echo "tests: $((total - failed - counted_skips)) passed, $failed failed"
[ "${#failures[@]}" -eq 0 ]
