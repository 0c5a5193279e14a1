#!/usr/bin/env bash
# End-to-end test: pastes into the text area in a real X server whose clipboard has nothing to
# give, because it has no owner or because its owner quit between the key and the moment the
# program read the clipboard. The program must survive each paste and keep its text; a paste from
# an owner that stays inserts the owner's text.
# Usage: paste.sh PROGRAM
set -u
[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
program=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/lib.sh"

E2E_OWNER=
quit_owner() {
  [ -n "$E2E_OWNER" ] || return 0
  kill "$E2E_OWNER" 2>/dev/null
  wait "$E2E_OWNER" 2>/dev/null
  E2E_OWNER=
}
# A program stopped when the test fails must go on to see the signal that ends it.
finish() {
  quit_owner
  [ -n "${E2E_PROGRAM:-}" ] && kill -CONT "$E2E_PROGRAM" 2>/dev/null
  e2e_teardown
}
trap finish EXIT
trap 'exit 1' INT TERM HUP
e2e_setup

alive() { kill -0 "$E2E_PROGRAM" 2>/dev/null; }
selection_holds() { [ "$(xclip -o -selection "$1" 2>/dev/null)" = "$2" ]; }
selection_empty() { ! xclip -o -selection "$1" >/dev/null 2>&1; }

# own_selection SELECTION TEXT: a separate program (xclip) offers TEXT as the selection until
# quit_owner.
own_selection() {
  printf '%s' "$2" | xclip -quiet -selection "$1" -i >/dev/null 2>&1 &
  E2E_OWNER=$!
  wait_for 10 selection_holds "$1" "$2" || e2e_fail "xclip does not offer the $1 selection"
}

# empty_selection SELECTION: the selection is left with no owner, as when its owner quits.
empty_selection() {
  own_selection "$1" "soon gone"
  quit_owner
  wait_for 10 selection_empty "$1" || e2e_fail "the $1 selection keeps an owner"
}

# expect_text TEXT: the program is alive and its text area holds TEXT. Copying it out goes through
# the program's event queue after every key and click sent before, so it also waits for them.
expect_text() {
  alive || e2e_fail "the program ended"
  focus "$main"
  xdotool key ctrl+a ctrl+c
  wait_for 10 selection_holds clipboard "$1" || {
    alive || e2e_fail "the program ended"
    e2e_fail "the text area holds \"$(xclip -o -selection clipboard 2>&1)\", not \"$1\""
  }
  alive || e2e_fail "the program ended"
}

step "start and replace the text"
start_program
focus "$main"
click "$main" 170 $(( $(xwininfo -id "$main" | awk '/Height:/ { print $2 }') - 30 ))
xdotool key ctrl+a
xdotool type --delay 4 "Hello world"
expect_text "Hello world"

step "Ctrl+V with a clipboard that has no owner"
empty_selection clipboard
focus "$main"
xdotool key ctrl+v
expect_text "Hello world"

step "Ctrl+V whose clipboard owner quits before the busy program reads it"
own_selection clipboard "pasted too late"
# A stopped program stands for any handler that keeps the event loop from running.
kill -STOP "$E2E_PROGRAM"
xdotool key ctrl+v
quit_owner
wait_for 10 selection_empty clipboard || e2e_fail "the clipboard keeps an owner"
kill -CONT "$E2E_PROGRAM"
expect_text "Hello world"

step "a middle click with an empty primary selection"
empty_selection primary
xdotool click 2
expect_text "Hello world"

step "Ctrl+V from an owner that stays pastes its text"
own_selection clipboard ", good morning"
focus "$main"
xdotool key End ctrl+v
expect_text "Hello world, good morning"
quit_owner
echo "PASS: paste"
