#!/usr/bin/env bash
# Usage: scripts/test-summary.sh LOG_FOLDER
# Reads the logs that scripts/test.sh keeps: one ctest log per run (*.log) and the names of the
# end-to-end and install tests in the build (e2e-names). Prints "tests: N passed, N failed" and
# fails with a "FAIL: ..." line when a run executed no test, when the build holds no end-to-end
# test, or when one of them did not pass, so that the test command never passes having run nothing.
set -uo pipefail
logs=${1:?usage: $0 LOG_FOLDER}
status=0
fail() { echo "FAIL: $*"; status=1; }

total=0 failed=0 runs=0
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
done
[ "$runs" -gt 0 ] || fail "no test run was logged in $logs"

# "  Test #249: e2e" lines name the end-to-end tests; each must stand as passed in the main run.
mapfile -t e2e < <(sed -n 's/^ *Test *#[0-9]*: *//p' "$logs/e2e-names" 2>/dev/null)
[ "${#e2e[@]}" -gt 0 ] || fail "the build holds no end-to-end test"
for name in "${e2e[@]}"; do
  grep -Eq "Test +#[0-9]+: $name \.+ +Passed" "$logs/build.log" 2>/dev/null ||
    fail "the end-to-end test $name did not pass"
done

echo "tests: $((total - failed)) passed, $failed failed"
exit "$status"
