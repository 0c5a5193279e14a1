# Helpers for the end-to-end tests: a private X server, sound server and user folders, and waits
# that poll what they check up to a bound.

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_for SECONDS COMMAND...: runs the command every 0.1 s until it succeeds or time runs out.
wait_for() {
  local seconds=$1; shift
  local deadline=$(( $(date +%s%N) + seconds * 1000000000 ))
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
  unset QT_QPA_PLATFORM PULSE_SERVER
  export QT_QPA_PLATFORM=xcb

  local display
  for display in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$display" ] || break; done
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$E2E_ROOT/xvfb.log" 2>&1 &
  E2E_XVFB=$!
  export DISPLAY=":$display"
  wait_for 20 xdpyinfo || e2e_fail "the X server did not start"

  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
    --load="module-null-sink sink_name=nul" --load="module-native-protocol-unix" \
    >"$E2E_ROOT/pulse.log" 2>&1 &
  E2E_PULSE=$!
  wait_for 20 pactl info || e2e_fail "the sound server did not start"
  pactl set-default-sink nul
}

e2e_teardown() {
  [ -n "${E2E_PROGRAM:-}" ] && kill "$E2E_PROGRAM" 2>/dev/null
  [ -n "${E2E_PAREC:-}" ] && kill "$E2E_PAREC" 2>/dev/null
  [ -n "${E2E_PULSE:-}" ] && kill "$E2E_PULSE" 2>/dev/null
  [ -n "${E2E_XVFB:-}" ] && kill "$E2E_XVFB" 2>/dev/null
  wait 2>/dev/null
  [ -n "${E2E_ROOT:-}" ] && rm -rf "$E2E_ROOT"
}

# Records what reaches the null sink into FILE (16 kHz mono 16-bit raw) until record_stop.
record_start() {
  parec --latency-msec=20 -d nul.monitor --format=s16le --rate=16000 --channels=1 >"$1" &
  E2E_PAREC=$!
}
record_stop() { kill "$E2E_PAREC" 2>/dev/null; wait "$E2E_PAREC" 2>/dev/null; E2E_PAREC=; }

# The number of samples in a raw recording whose magnitude passes 500 (of 32767).
loud_samples() {
  od -An -v -td2 -w2 "$1" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > 500) n++ } END { print n + 0 }'
}
