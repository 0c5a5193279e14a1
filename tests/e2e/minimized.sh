#!/usr/bin/env bash
# End-to-end test of Open on a minimized window: under a real window manager (openbox), with another
# window in front, starting the program again brings its minimized main window back restored (still
# maximized when it was minimized from there), on top and holding the keyboard.
# Usage: minimized.sh PROGRAM SCREENSHOT_FOLDER
set -u
source "$(dirname "$(realpath "$0")")/lib.sh"
e2e_begin "$@"
minimized_teardown() {
  local pid
  for pid in ${other_pid:-}; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  e2e_teardown
}
trap minimized_teardown EXIT

hex() { printf '0x%x' "$1"; }
wm_state_is() { xprop -id "$1" WM_STATE | grep -q "window state: $2"; }
maximized() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
# The window manager's stacking list runs from the bottom up.
on_top() { [ "$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*[ ,]//')" = "$(hex "$1")" ]; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -q "# $(hex "$1")\$"; }
holds_keyboard() { active "$1" && [ "$(xdotool getwindowfocus)" = "$1" ]; }
back() { wm_state_is "$1" Normal && viewable "$1" && on_top "$1" && holds_keyboard "$1"; }

# minimize_and_start_again: minimizes the main window, which leaves the other window in front, and
# starts the program a second time, which hands Open over to the running one.
minimize_and_start_again() {
  local status=0
  xdotool windowminimize "$main"
  wait_for 10 wm_state_is "$main" Iconic || e2e_fail "the window is not minimized: $(xprop -id "$main" WM_STATE)"
  wait_for 10 active "$other" || e2e_fail "the other window does not take the keyboard"
  timeout 20 "$program" >"$E2E_ROOT/second-start.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || e2e_fail "the second start exited with $status"
}

# why_not_back: what the window manager says of the main window.
why_not_back() {
  echo "$(xprop -id "$main" WM_STATE | grep 'window state'); $(xprop -root _NET_CLIENT_LIST_STACKING);" \
       "$(xprop -root _NET_ACTIVE_WINDOW); focus $(xdotool getwindowfocus)"
}

start_openbox

step "start: the main window is managed, and another window stands beside it"
start_program
wait_for 10 wm_state_is "$main" Normal || e2e_fail "openbox does not manage the window"
xmessage -title Other "another program" >/dev/null 2>&1 &
other_pid=$!
other=$(wait_window Other 10) || e2e_fail "no other window"

step "minimized, then started again: the window is back, on top and holding the keyboard"
minimize_and_start_again
wait_for 10 back "$main" || e2e_fail "the window is not back: $(why_not_back)"
sleep 1  # for the picture only: openbox and the program draw after the state has changed
screenshot root "$shots/minimized-back.png"

step "maximized, minimized, started again: the window is back maximized"
# Openbox maximizes a window on a double click on its title bar.
xdotool mousemove --window "$main" 60 -8 click --repeat 2 --delay 80 1
wait_for 10 maximized "$main" || e2e_fail "the title bar's double click does not maximize the window"
minimize_and_start_again
wait_for 10 back "$main" || e2e_fail "the window is not back: $(why_not_back)"
maximized "$main" || e2e_fail "the window comes back no longer maximized: $(xprop -id "$main" _NET_WM_STATE)"

echo "PASS: minimized"
