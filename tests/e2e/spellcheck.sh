#!/usr/bin/env bash
# End-to-end test of spell checking in the main window's text area: typed words are checked,
# misspelt ones get a red underline on screen, and a suggestion chosen from the context menu
# replaces the word (read back through the clipboard).
# Usage: spellcheck.sh PROGRAM SCREENSHOT_FOLDER
set -u
source "$(dirname "$(realpath "$0")")/lib.sh"
e2e_begin "$@"
# A locale that names no language: the program checks against English (en_US).
export LANG=C.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES

# red_pixels PNG TOP: "X Y" of each red pixel (the spell-check underline) below the row TOP.
red_pixels() {
  convert "$1" -depth 8 txt:- |
    awk -v top="$2" -F'[,:() ]+' 'NR > 1 && $2 > top && $3 >= 200 && $4 <= 110 && $5 <= 110 && $3 - $4 >= 120 { print $1, $2 }'
}
red_in_text() { red_pixels "$@" | wc -l; }

# red_words PNG TOP: "X Y" of a point on the text above the leftmost red underline.
red_words() {
  red_pixels "$@" | awk '
    { x[$1] = 1; if (!($1 in y) || $2 < y[$1]) y[$1] = $2 }
    END {
      for (left = 0; left < 4000 && !(left in x); left++) {}
      if (left == 4000) exit 1
      for (right = left; (right + 1) in x || (right + 2) in x; right++) {}
      print int((left + right) / 2), y[left] - 7
    }'
}

shot() { import -window "$main" "$shots/$1.png" 2>/dev/null; }
no_red() { shot spellcheck-correct && [ "$(red_in_text "$shots/spellcheck-correct.png" "$text_top")" -eq 0 ]; }
some_red() { shot spellcheck-misspelt && [ "$(red_in_text "$shots/spellcheck-misspelt.png" "$text_top")" -gt 20 ]; }
clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }

# replace_text TEXT: types TEXT in place of the text area's whole text.
replace_text() {
  focus "$main"
  click "$main" 170 $(( text_top + 40 ))
  xdotool key ctrl+a
  xdotool type --delay 4 "$1"
}

step "start: the main window appears"
start_program
xdotool windowsize "$main" 600 300
toolbar_painted() {
  shot spellcheck-start && buttons=$(toolbar_buttons "$shots/spellcheck-start.png")
}
wait_for 10 toolbar_painted || e2e_fail "toolbar buttons not found in $shots/spellcheck-start.png"
# The text area starts below the toolbar's captions, well clear of the red Rec (Save) icon.
text_top=$(( $(button_centre "$buttons" rec | cut -d' ' -f2) + 30 ))

step "correctly spelt text shows no red underline"
replace_text "The lights are bright. "
wait_for 10 no_red || e2e_fail "red in the text area of $shots/spellcheck-correct.png"

step "misspelt words typed get a red underline"
replace_text "Teh lights are brihgt. "
wait_for 10 some_red || e2e_fail "no red underline in $shots/spellcheck-misspelt.png"
at=$(red_words "$shots/spellcheck-misspelt.png" "$text_top") || e2e_fail "no underlined word found"

step "the context menu's first suggestion replaces the word"
# shellcheck disable=SC2086
xdotool mousemove --window "$main" $at click 3
menu=$(wait_other_window 10 "$main") || e2e_fail "no context menu at $at"
screenshot "$menu" "$shots/spellcheck-menu.png"
xdotool key Down Return
wait_for 10 hidden "$menu" || e2e_fail "the context menu stays open"
shot spellcheck-replaced
focus "$main"
xdotool key ctrl+a ctrl+c
wait_for 10 clipboard_is "The lights are brihgt. " ||
  e2e_fail "the text is \"$(xclip -o -selection clipboard 2>&1)\", not \"The lights are brihgt. \""

step "Ctrl+Q ends the program with status 0, with nothing said about dictionaries"
xdotool key ctrl+q
exits_with_0
cp "$E2E_ROOT/program.log" "$shots/program.log"
! grep -qiE 'enchant|spell|dictionar|aspell|hunspell' "$shots/program.log" ||
  e2e_fail "the program printed about spell checking: $(cat "$shots/program.log")"
echo "PASS: spell checking end-to-end"
