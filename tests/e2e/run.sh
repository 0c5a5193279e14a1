#!/usr/bin/env bash
# End-to-end test: starts the program as a user would, in a private X server and sound server,
# drives it with keys and clicks and checks what it does from outside: windows, sound at the sink,
# files on disk, the settings file and the process's exit status.
# Usage: run.sh PROGRAM SCREENSHOT_FOLDER
set -u
source "$(dirname "$(realpath "$0")")/lib.sh"
e2e_begin "$@"

settings="$XDG_CONFIG_HOME/Ostrel Utilities/Quoravellian/Quoravellian.txt"
desktop=$HOME/Desktop
first_line() { head -n 1 "$1"; }
# The settings file is one line, the folder's path (a trailing slash allowed).
names_folder() {
  [ -f "$settings" ] && [ "$(wc -l <"$settings")" -eq 1 ] &&
    [ "$(first_line "$settings")" = "$1" -o "$(first_line "$settings")" = "$1/" ]
}
alive() { kill -0 "$E2E_PROGRAM" 2>/dev/null; }

# Roughly 60-70 ms a character for every installed voice; the range leaves room either way.
check_aiff() {
  local file=$1 name=$2 type duration
  type=$(soxi -t "$file" 2>&1) || e2e_fail "sox cannot read $file: $type"
  [ "$type" = aiff ] || e2e_fail "$file is $type, not AIFF"
  duration=$(soxi -D "$file")
  awk -v d="$duration" -v n=${#name} 'BEGIN { exit !(d >= 0.03 * n && d <= 0.15 * n) }' ||
    e2e_fail "$file lasts $duration s, not what a ${#name}-character name takes"
  echo "    $(basename "$file"): AIFF, $duration s"
}

# rec_and_hear HOW FILE NAME: records with HOW (a command), waits for the file's name to be spoken
# aloud, which comes once the file is complete, checks the file, then waits for the speech to end:
# the program starts no new speech or recording while it still speaks.
rec_and_hear() {
  local how=$1 file=$2 name=$3 start
  start=$(recording_position)
  $how
  wait_for 30 sounds_since "$start" || e2e_fail "no sound after recording $file"
  [ -f "$file" ] || e2e_fail "$file was not written"
  check_aiff "$file" "$name"
  wait_for 30 quiet_for 1 "$start" || e2e_fail "the name spoken after recording $file does not end"
}

# type_text WINDOW TEXT: replaces the text area's whole text.
type_text() {
  focus "$1"
  click "$1" 170 $(( $(xwininfo -id "$1" | awk '/Height:/ { print $2 }') - 30 ))
  xdotool key ctrl+a
  xdotool type --delay 4 "$2"
}

step "start: the main window appears and the settings file names the Desktop"
start_program
wait_for 10 names_folder "$desktop" ||
  e2e_fail "the settings file does not name $desktop: $(cat "$settings" 2>&1)"
# A window just mapped may not be painted yet: look until the toolbar's icons show.
toolbar_painted() {
  import -window "$main" "$shots/main-window.png" && buttons=$(toolbar_buttons "$shots/main-window.png")
}
wait_for 10 toolbar_painted || e2e_fail "toolbar buttons not found in $shots/main-window.png"
record_start "$E2E_ROOT/sink.raw"

step "Speech makes sound and Escape ends it"
# About 260 characters: 10 s of speech or more with every installed voice.
long_text="The harbour lights came on one by one as the evening tide rolled in over the sand. \
Fishing boats returned slowly, their engines humming a low and steady tune across the water. \
Gulls circled above the pier, calling out to each other until the last light faded away."
type_text "$main" "$long_text"
screenshot "$main" "$shots/main-window-long-text.png"
start=$(recording_position)
click "$main" $(button_centre "$buttons" speech)
# Half a second of speech, so that Escape stops it well under way.
wait_for 15 sounds_since "$start" 8000 || e2e_fail "Speech made no sound at the sink"
focus "$main"
xdotool key Escape
escaped=$(recording_position)
# What the speaker heard in the 2.5 s after Escape, when the whole text would take over 10 s more.
wait_for 10 recorded_past $(( escaped + $(seconds_to_bytes 2.5) )) || e2e_fail "the sink recording stalled"
after_escape=$(( $(last_sound_position "$E2E_RECORDING" "$escaped") - escaped ))
after_escape_ms=$(( after_escape * 1000 / E2E_BYTES_PER_SECOND ))
echo "    sound ended $after_escape_ms ms after Escape"
[ "$after_escape" -le "$(seconds_to_bytes 0.6)" ] || e2e_fail "speech went on $after_escape_ms ms after Escape"
alive || e2e_fail "the program ended"

step "Rec (Save) twice: two AIFF files on the Desktop, and the name spoken after each"
name="Morning tide report"
type_text "$main" "$name."
rec_and_hear "click $main $(button_centre "$buttons" rec)" "$desktop/$name.aif" "$name"
rec_and_hear "click $main $(button_centre "$buttons" rec)" "$desktop/${name}001.aif" "$name"
[ "$(ls "$desktop" | wc -l)" -eq 2 ] || e2e_fail "unexpected files on the Desktop: $(ls "$desktop")"

step "Preferences: pick another folder with the keyboard, OK stores it"
folder="$HOME/Sound files"
mkdir -p "$folder"
click "$main" $(button_centre "$buttons" preferences)
prefs=$(wait_window Preferences 10) || e2e_fail "no Preferences window"
screenshot "$prefs" "$shots/preferences.png"
# Select and OK sit where the window's fixed layout puts them: Select at the top right, OK at
# the bottom right.
click "$prefs" 334 26
dialog=$(wait_other_window 10 "$main" "$prefs") || e2e_fail "Select showed no folder dialog"
focus "$dialog"
screenshot "$dialog" "$shots/select-folder-dialog.png"
# The dialog's name field has the keyboard: a typed path and Return choose that folder.
xdotool type --delay 4 "$folder"
xdotool key Return
wait_for 10 hidden "$dialog" || e2e_fail "the folder dialog stays open"
screenshot "$prefs" "$shots/preferences-folder-picked.png"
names_folder "$desktop" || e2e_fail "Select alone changed the settings file"
click "$prefs" 340 170
wait_for 10 hidden "$prefs" || e2e_fail "OK left the Preferences window open"
wait_for 10 names_folder "$folder" || e2e_fail "the settings file does not name $folder: $(cat "$settings")"

step "Ctrl+R records into the new folder"
name="Evening lights"
type_text "$main" "$name"
rec_and_hear "xdotool key ctrl+r" "$folder/$name.aif" "$name"
[ ! -e "$desktop/$name.aif" ] || e2e_fail "the recording went to the Desktop too"

step "About: the File menu shows it and a click closes it"
focus "$main"
click "$main" 19 9  # "File", the menu bar's first menu
menu=$(wait_other_window 10 "$main") || e2e_fail "the File menu does not open"
screenshot "$menu" "$shots/file-menu.png"
# Open..., Close..., Rec (Save), About...: the keys skip the separators.
xdotool key Down Down Down Down Return
about=$(wait_window "About Quoravellian..." 10) || e2e_fail "no About window"
screenshot "$about" "$shots/about.png"
click "$about" 165 100
wait_for 10 window_gone "About Quoravellian..." || e2e_fail "a click does not close the About window"

step "Ctrl+W closes the window and the program stays"
focus "$main"
xdotool key ctrl+w
wait_for 10 window_gone Quoravellian || e2e_fail "the window stays open"
alive || e2e_fail "the program ended with its window"

step "starting the program again brings a new window"
closed_main=$main
second_status=0
timeout 20 "$program" >"$E2E_ROOT/second-start.log" 2>&1 || second_status=$?
[ "$second_status" -ne 124 ] || e2e_fail "the second start did not hand over and exit within 20 s"
[ "$second_status" -eq 0 ] || e2e_fail "the second start exited with $second_status"
main=$(wait_window Quoravellian 20) || e2e_fail "no new window"
[ "$main" != "$closed_main" ] || e2e_fail "the closed window came back instead of a new one"
alive || e2e_fail "the first program ended"
screenshot "$main" "$shots/main-window-reopened.png"
names_folder "$folder" || e2e_fail "the save folder changed: $(cat "$settings")"

step "Ctrl+Q ends the program with status 0"
focus "$main"
xdotool key ctrl+q
exits_with_0
names_folder "$folder" || e2e_fail "quitting changed the settings file: $(cat "$settings")"

record_stop
cp "$E2E_ROOT/program.log" "$shots/program.log"
echo "PASS: end-to-end"
