#!/usr/bin/env bash
# End-to-end test of the keyboard after a menu: under a real window manager (openbox), with the
# main window active, the user types, opens File (then Edit) with a click, closes it with Escape and
# types on. What is typed after Escape lands in the text area, the window stays active, and the
# program runs on. Read back through the clipboard.
# Usage: menu-escape.sh PROGRAM SCREENSHOT_FOLDER
set -u
source "$(dirname "$(realpath "$0")")/lib.sh"
e2e_begin "$@"

managed() { xprop -id "$1" WM_STATE | grep -q 'window state: Normal'; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -q "# $(printf '0x%x' "$1")\$"; }
alive() { kill -0 "$E2E_PROGRAM" 2>/dev/null; }
clipboard() { xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }

# menu_titles PNG: "X Y" of the centre of each title of the menu bar in a picture of the main
# window, left to right. The bar is the band of rows at the top whose left edge keeps the colour of
# the corner; its titles are the runs of columns there that hold dark text, words apart.
menu_titles() {
  convert "$1" -depth 8 txt:- | awk -F'[,:() ]+' '
    NR == 1 { next }
    $1 == 0 && $2 == 0 { corner = $3 " " $4 " " $5 }
    $1 == 0 && !bottom && corner != $3 " " $4 " " $5 { bottom = $2 }
    bottom { next }
    ($3 + $4 + $5) / 3 < 120 { dark[$1] = 1 }
    END {
      if (!bottom) exit 1
      last = -100
      for (x = 0; x < 4000; x++) {
        if (!(x in dark)) continue
        if (x - last > 6) { titles++; left[titles] = x }
        right[titles] = x; last = x
      }
      for (i = 1; i <= titles; i++) print int((left[i] + right[i]) / 2), int(bottom / 2)
    }'
}

# text_is TEXT: the program runs and its text area holds TEXT (select all and copy with the keys,
# which also waits for every key sent before).
text_is() {
  alive || e2e_fail "the program ended"
  xdotool key ctrl+a ctrl+c
  wait_for 10 clipboard_is "$1" || {
    alive || e2e_fail "the program ended"
    e2e_fail "Select All and Copy give \"$(clipboard)\", not \"$1\""
  }
}

# type_after_escape NAME X Y: new text typed, the menu at X Y opened with a click and closed with
# Escape, more typed: all of it is in the text area, and the window is still the active one.
type_after_escape() {
  local menu shown
  step "$1: type, click $1, Escape, type on"
  focus "$main"
  click "$main" 170 $(( $(xwininfo -id "$main" | awk '/Height:/ { print $2 }') - 30 ))
  xdotool key ctrl+a
  xdotool type --delay 20 "Typed before $1"
  shown=$(xdotool search --onlyvisible --name '' 2>/dev/null)
  click "$main" "$2" "$3"
  # shellcheck disable=SC2086
  menu=$(wait_other_window 10 $shown) || e2e_fail "the click at $2 $3 opens no menu"
  screenshot "$menu" "$shots/menu-escape-$1.png"
  xdotool key Escape
  wait_for 10 hidden "$menu" || e2e_fail "Escape leaves the $1 menu open"
  xdotool type --delay 20 " and more"
  text_is "Typed before $1 and more"
  active "$main" || e2e_fail "the main window is no longer active: $(xprop -root _NET_ACTIVE_WINDOW)"
}

start_openbox

step "start: the main window is managed and active, its menu bar shows File and Edit"
start_program
wait_for 10 managed "$main" || e2e_fail "openbox does not manage the window"
focus "$main"
wait_for 10 active "$main" || e2e_fail "the main window is not active"
bar_painted() {
  screenshot "$main" "$shots/menu-escape-start.png" &&
    titles=$(menu_titles "$shots/menu-escape-start.png") && [ "$(wc -l <<<"$titles")" -eq 2 ]
}
wait_for 10 bar_painted || e2e_fail "no two menu titles in $shots/menu-escape-start.png: ${titles:-none}"
read -r file_x file_y <<<"$(sed -n 1p <<<"$titles")"
read -r edit_x edit_y <<<"$(sed -n 2p <<<"$titles")"

# shellcheck disable=SC2086
type_after_escape File $file_x $file_y
# shellcheck disable=SC2086
type_after_escape Edit $edit_x $edit_y

step "the program runs on: Ctrl+Q ends it with status 0"
alive || e2e_fail "the program ended"
xdotool key ctrl+q
exits_with_0

echo "PASS: menu escape"
