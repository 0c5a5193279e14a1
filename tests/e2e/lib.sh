# Helpers for the end-to-end tests: a private X server, sound server and user folders, waits that
# poll what they check up to a bound, the sound that reaches the sink, and the program's windows.

E2E_STEP="setting up"

# step NAME: names what follows, so that a failure says where it happened.
step() {
  E2E_STEP=$*
  echo "--- $E2E_STEP"
}

e2e_show_logs() {
  local log
  for log in program.log second-start.log pulse.log xvfb.log; do
    [ -s "$E2E_ROOT/$log" ] || continue
    echo "----- $log" >&2
    tail -n 60 "$E2E_ROOT/$log" >&2
  done
}

# e2e_fail MESSAGE: says which step failed and why, keeps a picture of the whole screen in
# $E2E_SHOTS (when set), prints the logs and ends the test.
e2e_fail() {
  echo "FAIL in step \"$E2E_STEP\": $*" >&2
  if [ -n "${E2E_SHOTS:-}" ] && [ -n "${DISPLAY:-}" ]; then
    import -window root "$E2E_SHOTS/failure-screen.png" 2>/dev/null &&
      echo "the screen at the failure: $E2E_SHOTS/failure-screen.png" >&2
  fi
  [ -n "${E2E_ROOT:-}" ] && e2e_show_logs
  exit 1
}

# wait_for SECONDS COMMAND...: runs the command every 0.1 s until it succeeds or time runs out.
wait_for() {
  local seconds=$1; shift
  local deadline=$(( $(date +%s%N) + ${seconds%.*} * 1000000000 ))
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Private HOME, XDG folders, an X server and a PulseAudio server with a null sink "nul".
e2e_setup() {
  E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/quoravellian-e2e.XXXXXX")
  export HOME=$E2E_ROOT/home XDG_CONFIG_HOME=$E2E_ROOT/config XDG_DATA_HOME=$E2E_ROOT/data \
         XDG_CACHE_HOME=$E2E_ROOT/cache XDG_RUNTIME_DIR=$E2E_ROOT/runtime
  mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset PULSE_SERVER XDG_DESKTOP_DIR WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb

  # The server picks a free display itself and reports its number, so that runs beside other
  # X servers on the same machine never race for one. -noreset: by default the server resets when
  # its last client leaves (the xdpyinfo probe below, an xdotool call between two starts), and a
  # reset drops every client that connected meanwhile, so the program's own connection could fail.
  # A server that gives up at once (seen once: "server already running", for a display another
  # run took at the same moment) is started again.
  local attempt
  for attempt in 1 2 3; do
    Xvfb -noreset -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$E2E_ROOT/display" \
      >>"$E2E_ROOT/xvfb.log" 2>&1 &
    E2E_XVFB=$!
    wait_for 20 eval 'grep -q "[0-9]" "$E2E_ROOT/display" || ! kill -0 "$E2E_XVFB"'
    grep -q '[0-9]' "$E2E_ROOT/display" && break
    kill "$E2E_XVFB" 2>/dev/null
    wait "$E2E_XVFB" 2>/dev/null
    E2E_XVFB=
  done
  [ -n "$E2E_XVFB" ] || e2e_fail "the X server did not start"
  export DISPLAY=":$(tr -dc 0-9 <"$E2E_ROOT/display")"
  wait_for 20 xdpyinfo || e2e_fail "the X server on $DISPLAY does not answer"

  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
    --load="module-null-sink sink_name=nul" --load="module-native-protocol-unix" \
    >"$E2E_ROOT/pulse.log" 2>&1 &
  E2E_PULSE=$!
  wait_for 20 pactl info || e2e_fail "the sound server did not start"
  pactl set-default-sink nul
}

# Ends what e2e_setup and the test started, each by its own process id.
e2e_teardown() {
  local pid
  for pid in ${E2E_PROGRAM:-} ${E2E_PAREC:-} ${E2E_WM:-} ${E2E_PULSE:-} ${E2E_XVFB:-}; do
    kill "$pid" 2>/dev/null
  done
  for pid in ${E2E_PROGRAM:-} ${E2E_PAREC:-} ${E2E_WM:-} ${E2E_PULSE:-} ${E2E_XVFB:-}; do
    wait "$pid" 2>/dev/null
  done
  [ -n "${E2E_ROOT:-}" ] && rm -rf "$E2E_ROOT"
}

# start_openbox: a window manager on the test's X server, ended at teardown; without one, windows
# are neither activated nor minimized.
start_openbox() {
  step "a window manager: openbox"
  openbox --sm-disable >"$E2E_ROOT/openbox.log" 2>&1 &
  E2E_WM=$!
  wait_for 20 eval "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    e2e_fail "openbox does not run: $(cat "$E2E_ROOT/openbox.log")"
}

# --- Sound at the sink. parec writes 16 kHz mono 16-bit samples, 32000 bytes a second, and keeps
# writing (silence too) once it is connected, so a byte offset in the recording is a moment.
E2E_BYTES_PER_SECOND=32000

# record_start FILE: records what reaches the null sink into FILE until record_stop.
record_start() {
  E2E_RECORDING=$1
  parec --latency-msec=20 -d nul.monitor --format=s16le --rate=16000 --channels=1 >"$1" &
  E2E_PAREC=$!
  wait_for 10 test -s "$1" || e2e_fail "parec records nothing from the sink"
}
record_stop() { kill "$E2E_PAREC" 2>/dev/null; wait "$E2E_PAREC" 2>/dev/null; E2E_PAREC=; }

# The recording's current length in bytes, at a sample boundary.
recording_position() {
  local size
  size=$(stat -c %s "$E2E_RECORDING")
  echo $(( size - size % 2 ))
}

seconds_to_bytes() { awk -v s="$1" -v r=$E2E_BYTES_PER_SECOND 'BEGIN { printf "%d", s * r / 2 * 2 }'; }

# loud_samples FILE [FROM [TO]]: the number of samples between the byte offsets FROM and TO (the
# whole file by default) whose magnitude passes 500 (of 32767).
loud_samples() {
  local from=${2:-0} to=${3:-}
  tail -c +$(( from + 1 )) "$1" | { if [ -n "$to" ]; then head -c $(( to - from )); else cat; fi; } |
    od -An -v -td2 -w2 | awk '{ v = $1 < 0 ? -$1 : $1; if (v > 500) n++ } END { print n + 0 }'
}

# sounds_since FROM [SAMPLES]: more than SAMPLES loud samples after byte offset FROM; by default
# 20 ms worth, speech rather than a click.
sounds_since() { [ "$(loud_samples "$E2E_RECORDING" "$1")" -gt "${2:-320}" ]; }

# The last SECONDS of the recording, all after byte offset FROM, hold no loud sample.
quiet_for() {
  local seconds=$1 from=$2 end length
  length=$(seconds_to_bytes "$seconds")
  end=$(recording_position)
  [ $(( end - length )) -ge "$from" ] && [ "$(loud_samples "$E2E_RECORDING" $(( end - length )) "$end")" -eq 0 ]
}

recorded_past() { [ "$(recording_position)" -ge "$1" ]; }

# The byte offset of the last loud sample after FROM, or FROM when there is none.
last_sound_position() {
  tail -c +$(( $2 + 1 )) "$1" | od -An -v -td2 -w2 |
    awk -v from="$2" '{ v = $1 < 0 ? -$1 : $1; if (v > 500) last = NR } END { print from + last * 2 }'
}

# --- Windows. Without a window manager every top-level window sits at 0,0.

# window_id TITLE: the visible window of that title, the largest when there are several (Qt gives
# an open menu the program's name too).
window_id() {
  local id best="" best_area=0 area
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    area=$(xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w * h }')
    [ "$area" -gt "$best_area" ] && { best=$id; best_area=$area; }
  done
  [ -n "$best" ] && echo "$best"
}
window_shown() { window_id "$1" >/dev/null; }
window_gone() { ! window_shown "$1"; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
hidden() { ! viewable "$1"; }

# other_window KNOWN...: a visible window with a title that is none of the KNOWN ones (a dialog
# or an open menu, whose titles are Qt's own).
other_window() {
  local id known
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] || continue
    for known in "$@"; do [ "$id" = "$known" ] && continue 2; done
    echo "$id"
    return 0
  done
  return 1
}

# wait_other_window SECONDS KNOWN...: waits for such a window, then prints its id.
wait_other_window() {
  local seconds=$1; shift
  wait_for "$seconds" other_window "$@" || return 1
  other_window "$@"
}

# wait_window TITLE SECONDS: waits for the window, then prints its id.
wait_window() {
  wait_for "$2" window_shown "$1" || return 1
  window_id "$1"
}

# screenshot WINDOW FILE: a picture for people to look at; none is no failure by itself.
screenshot() { import -window "$1" "$2" 2>/dev/null || { echo "    no screenshot $2" >&2; return 1; }; }

# click WINDOW X Y: a left click at a point of the window's content.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# focus WINDOW: gives the window the keyboard, so that keys typed after it reach it.
focus() { timeout 10 xdotool windowfocus --sync "$1" || e2e_fail "window $1 does not take the keyboard"; }

# toolbar_buttons PNG: the centres of the toolbar's push buttons in a screenshot of the main
# window, one line each: "preferences X Y", "speech X Y", "rec X Y", "folder X Y". The icons are
# found by their colours: the red dot of Rec (Save) gives the icon row; in that row the icons are
# runs of columns holding icon colours (dark slate, blue, red, yellow), left to right Preferences,
# Voice, Speech, Rec (Save) and Folder.
toolbar_buttons() {
  convert "$1" -depth 8 txt:- | awk '
    function byte(hex, at) {
      return (index("0123456789ABCDEF", substr(hex, at, 1)) - 1) * 16 + index("0123456789ABCDEF", substr(hex, at + 1, 1)) - 1
    }
    function near(hex, r, g, b) {
      return (byte(hex, 2) - r) ^ 2 + (byte(hex, 4) - g) ^ 2 + (byte(hex, 6) - b) ^ 2 < 20 ^ 2
    }
    function kind(hex) {
      if (near(hex, 229, 57, 53)) return "red"
      if (near(hex, 255, 202, 40)) return "yellow"
      if (near(hex, 30, 136, 229)) return "blue"
      if (near(hex, 55, 71, 79)) return "dark"
      return ""
    }
    NR > 1 {
      split($1, at, /[,:]/)
      if (at[2] >= 120) next
      k = kind(toupper($3))
      if (k == "") next
      n++; px[n] = at[1]; py[n] = at[2]; pk[n] = k
      if (k == "red") { if (!seen || at[2] < top) top = at[2]; if (!seen || at[2] > bottom) bottom = at[2]; seen = 1 }
    }
    END {
      if (!seen) exit 1
      for (i = 1; i <= n; i++) if (py[i] >= top - 4 && py[i] <= bottom + 4) { used[px[i]] = 1; kinds[px[i]] = kinds[px[i]] " " pk[i] }
      icons = 0; last = -100
      for (x = 0; x < 2000; x++) {
        if (!(x in used)) continue
        if (x - last > 4) { icons++; left[icons] = x; has[icons] = "" }
        right[icons] = x; has[icons] = has[icons] kinds[x]; last = x
      }
      if (icons != 5 || has[4] !~ /red/ || has[5] !~ /yellow/ || has[1] ~ /blue|red|yellow/ || has[3] !~ /blue/) {
        print "unexpected toolbar icons: " icons > "/dev/stderr"; exit 1
      }
      y = int((top + bottom) / 2)
      split("preferences voice speech rec folder", name, " ")
      for (i = 1; i <= 5; i++) if (i != 2) print name[i], int((left[i] + right[i]) / 2), y
    }'
}

# button_centre BUTTONS NAME: "X Y" of a button from toolbar_buttons' output.
button_centre() { awk -v name="$2" '$1 == name { print $2, $3 }' <<<"$1"; }

# --- The program's life, shared by the test scripts.

# e2e_begin PROGRAM SCREENSHOT_FOLDER: a test script's arguments and set-up: sets program, shots
# and E2E_SHOTS (the folder made, an old failure picture removed), ends the servers on the way
# out whatever ends the script (a test runner that gives up sends TERM), and starts them.
e2e_begin() {
  [ $# -eq 2 ] || { echo "usage: $0 PROGRAM SCREENSHOT_FOLDER" >&2; exit 2; }
  program=$(realpath "$1")
  E2E_SHOTS=$(mkdir -p "$2" && realpath "$2")
  rm -f "$E2E_SHOTS/failure-screen.png"
  shots=$E2E_SHOTS
  trap e2e_teardown EXIT
  trap 'exit 1' INT TERM HUP
  e2e_setup
}

# start_program: starts $program in the home folder, its output in program.log, and waits for its
# main window; sets E2E_PROGRAM and main.
start_program() {
  cd "$HOME" || e2e_fail "no home folder"
  "$program" >"$E2E_ROOT/program.log" 2>&1 &
  E2E_PROGRAM=$!
  main=$(wait_window Quoravellian 30) || e2e_fail "no window titled Quoravellian"
}

# exits_with_0: the program ends within 15 s, with status 0.
exits_with_0() {
  local status
  wait_for 15 eval '! kill -0 "$E2E_PROGRAM"' || e2e_fail "the program is still running"
  wait "$E2E_PROGRAM"
  status=$?
  E2E_PROGRAM=
  [ "$status" -eq 0 ] || e2e_fail "the program exited with $status"
}
