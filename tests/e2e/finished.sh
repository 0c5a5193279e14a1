#!/usr/bin/env bash
# Usage: finished.sh CLOSING_LINE COMMAND...
# Runs an end-to-end test script and passes only when it exited with 0 and printed its closing
# line: a script that ends early with status 0 (an exit left in, a helper that exits) has not
# checked what it stands for. The output is kept in a file rather than a pipe, so that a server
# the script leaves behind cannot hold the test open.
set -u
closing=$1
shift
output=$(mktemp "${TMPDIR:-/tmp}/quoravellian-e2e-output.XXXXXX")
child=
finish() {
  cat "$output"
  rm -f "$output"
}
trap finish EXIT
trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null; wait "$child"; exit 1' INT TERM HUP
"$@" >"$output" 2>&1 &
child=$!
wait "$child"
status=$?
[ "$status" -eq 0 ] || exit "$status"
grep -qxF "$closing" "$output" && exit 0
echo "FAIL: the test exited with 0 without its closing line \"$closing\": it did not run to its end" >>"$output"
exit 1
