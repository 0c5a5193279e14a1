#!/usr/bin/env bash
# End-to-end test of the tray icon: in a private X server with a real system tray (trayer), the
# program's icon docks there; with the window closed its menu still opens the window, and quits.
# Usage: tray.sh PROGRAM SCREENSHOT_FOLDER
set -u
source "$(dirname "$(realpath "$0")")/lib.sh"
e2e_begin "$@"
tray_teardown() {
  [ -n "${tray_pid:-}" ] && kill "$tray_pid" 2>/dev/null && wait "$tray_pid" 2>/dev/null
  e2e_teardown
}
trap tray_teardown EXIT
# Qt docks into the X tray unless a desktop bus offers another kind of tray.
unset DBUS_SESSION_BUS_ADDRESS

alive() { kill -0 "$E2E_PROGRAM" 2>/dev/null; }
width_of() { xwininfo -id "$1" | awk '/Width:/ { print $2 }'; }
wider_than() { [ "$(width_of "$panel")" -gt "$1" ]; }
not_wider_than() { ! wider_than "$1"; }
visible_windows() { xdotool search --onlyvisible --class . 2>/dev/null | sort; }
# A window that is visible now and was not among BEFORE (a list from visible_windows).
new_window() { comm -13 <(echo "$1") <(visible_windows) | head -n 1 | grep .; }

# click_icon BUTTON: a click in the middle of the icon, which the panel sizes to itself.
click_icon() {
  xdotool mousemove --window "$panel" $(( $(width_of "$panel") / 2 )) 12 click "$1"
}

# open_tray_menu: right-clicks the icon and prints the id of the menu that opens.
open_tray_menu() {
  local before
  before=$(visible_windows)
  click_icon 3
  wait_for 10 new_window "$before" || return 1
  new_window "$before"
}

panel_shown() { xdotool search --name '^panel$'; }
panel_or_no_tray() { panel_shown || ! kill -0 "$tray_pid" 2>/dev/null; }

step "a system tray: trayer's panel at the top right"
# With X servers of other tests starting and ending beside this one, a connection is now and then
# refused for a moment: trayer then ends at once and is started again.
for attempt in 1 2 3; do
  trayer --edge top --align right --widthtype request --height 24 >"$E2E_ROOT/trayer.log" 2>&1 &
  tray_pid=$!
  wait_for 20 panel_or_no_tray
  panel_shown >/dev/null && break
  kill "$tray_pid" 2>/dev/null
  wait "$tray_pid" 2>/dev/null
done
panel_shown >/dev/null || e2e_fail "trayer shows no panel: $(cat "$E2E_ROOT/trayer.log")"
panel=$(panel_shown | head -n 1)
empty_width=$(width_of "$panel")

step "start: the main window appears and the icon docks in the tray"
start_program
wait_for 20 wider_than "$empty_width" || e2e_fail "no icon docked: the panel stays $empty_width pixels wide"
screenshot "$panel" "$shots/tray-icon.png"

step "Ctrl+W closes the window; the program and its icon stay"
focus "$main"
xdotool key ctrl+w
wait_for 10 window_gone Quoravellian || e2e_fail "the window stays open"
alive || e2e_fail "the program ended with its window"
wider_than "$empty_width" || e2e_fail "the icon left the tray with the window"

step "a right click on the icon opens its menu; Open brings the window back"
menu=$(open_tray_menu) || e2e_fail "a right click on the icon opens no menu"
screenshot "$menu" "$shots/tray-menu.png"
# Open... is the menu's first entry.
xdotool key Down Return
main=$(wait_window Quoravellian 10) || e2e_fail "Open in the tray menu brings no window"
wait_for 10 hidden "$menu" || e2e_fail "the tray menu stays open"

step "with the window closed again, a click on the icon opens it"
focus "$main"
xdotool key ctrl+w
wait_for 10 window_gone Quoravellian || e2e_fail "the window stays open"
click_icon 1
main=$(wait_window Quoravellian 10) || e2e_fail "a click on the icon brings no window"

step "Quit in the tray menu ends the program with status 0"
menu=$(open_tray_menu) || e2e_fail "a right click on the icon opens no menu"
# Quit is the menu's last entry.
xdotool key Up Return
exits_with_0
wait_for 10 not_wider_than "$empty_width" || e2e_fail "the icon stays in the tray"

echo "PASS: tray"
