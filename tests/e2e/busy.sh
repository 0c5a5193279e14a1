#!/usr/bin/env bash
# End-to-end test of a start while the program is busy: pasting 10 MB of text in one line keeps the
# running program away from its event loop for seconds. A second start meanwhile must hand Open over
# to it and end, leaving one program with one window.
# Usage: busy.sh PROGRAM
set -u
[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
program=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/lib.sh"

E2E_OWNER=
E2E_SECOND=
finish() {
  local pid
  for pid in $E2E_OWNER $E2E_SECOND; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  e2e_teardown
}
trap finish EXIT
trap 'exit 1' INT TERM HUP
e2e_setup

clipboard_owned() { xclip -o -selection clipboard -t TARGETS; }
second_ended() { ! kill -0 "$E2E_SECOND" 2>/dev/null; }
main_windows() { xdotool search --onlyvisible --name '^Quoravellian$' 2>/dev/null | wc -l; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

step "start, with 10 MB of text in one line on the clipboard"
start_program
yes 'Speech turns the text into sound and into sound files.' | head -c 10000000 | tr '\n' ' ' \
  >"$E2E_ROOT/line.txt"
xclip -quiet -selection clipboard -i "$E2E_ROOT/line.txt" >/dev/null 2>&1 &
E2E_OWNER=$!
wait_for 10 clipboard_owned || e2e_fail "xclip does not offer the clipboard"

step "paste it, and start the program again while it is busy"
focus "$main"
xdotool key ctrl+v
sleep 0.5  # the key reaches the program, which starts reading the clipboard
started=$(now_ms)
"$program" >"$E2E_ROOT/second-start.log" 2>&1 &
E2E_SECOND=$!
wait_for 90 second_ended || e2e_fail "the second start runs on as a program of its own"
waited=$(( $(now_ms) - started ))
wait "$E2E_SECOND"
status=$?
E2E_SECOND=
[ "$status" -eq 0 ] || e2e_fail "the second start exited with $status"
echo "    the second start ended after $waited ms"
# A program that answered within a second was not busy: the test would not show what it stands for.
[ "$waited" -gt 1500 ] || e2e_fail "the program answered within $waited ms: the paste did not keep it busy"

step "one program with one window"
kill -0 "$E2E_PROGRAM" 2>/dev/null || e2e_fail "the program ended"
sleep 1  # a second program would have shown its window by now
[ "$(main_windows)" -eq 1 ] || e2e_fail "$(main_windows) windows titled Quoravellian"
echo "PASS: busy"
