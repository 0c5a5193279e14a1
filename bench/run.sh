#!/usr/bin/env bash
# Runs every benchmark once, in a private X server and sound server, and writes the numbers and
# their ratios to a results file. It reports; it never fails on timing: the exit status is non-zero
# only when something is broken (a build, a program that shows no window, a benchmark error).
#
#   bench/run.sh [--quick] [--build-dir DIR] [--output FILE]
#
# --quick takes fewer samples, a shorter memory window and a shorter text spoken aloud (about 1½ min
# instead of about 3 min).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
quick=0
build=$root/build-bench
output=$here/results.md

while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --build-dir) build=$2; shift ;;
    --output) output=$2; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "bench/run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
case $output in /*) ;; *) output=$PWD/$output ;; esac

starts=21 idle_seconds=10 menus=5 clicks=5
[ "$quick" = 1 ] && starts=7 menus=3 clicks=3

cmake -S "$root" -B "$build" -DQUORAVELLIAN_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target quoravellian speech_bench paste_bench bare_window plain_window window_probe >/dev/null

app=$build/Quoravellian/bin/quoravellian
bare=$build/bench/bare_window
plain=$build/bench/plain_window
resources=$build/Quoravellian/Resources
pictures=("$resources/Prefs_General.tiff" "$resources/voice.png" "$resources/Prefs_Audio Driver.tiff"
          "$resources/Record1BN.tiff" "$resources/icnFolder.png")
probe=$build/bench/window_probe

# The end-to-end test's helpers: waits, the sound at the sink, the toolbar's buttons.
source "$root/tests/e2e/lib.sh"
# fail MESSAGE: says what broke, with the end of the program's output when there is one.
fail() {
  echo "bench/run.sh: $*" >&2
  [ -s "${work:-}/program.log" ] && tail -n 20 "$work/program.log" >&2
  exit 1
}

# A private HOME, XDG folders, session bus, X server and sound server (a null sink), all ended on
# exit. As on a desktop, the runtime folder is on tmpfs and a session bus runs: without one, Qt
# tries to start one (dbus-launch) when it makes a menu bar.
root_dir=$(mktemp -d "${TMPDIR:-/tmp}/quoravellian-bench.XXXXXX")
runtime_parent=$root_dir
[ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && runtime_parent=/dev/shm
runtime_dir=$(mktemp -d "$runtime_parent/quoravellian-bench-runtime.XXXXXX")
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$root_dir" "$runtime_dir"
}
trap finish EXIT
export HOME=$root_dir/home XDG_CONFIG_HOME=$root_dir/config XDG_DATA_HOME=$root_dir/data \
       XDG_CACHE_HOME=$root_dir/cache XDG_RUNTIME_DIR=$runtime_dir QT_QPA_PLATFORM=xcb
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

dbus-daemon --session --nofork --print-address=3 3>"$root_dir/bus" >"$root_dir/dbus.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q . "$root_dir/bus" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$root_dir/bus")

# -noreset: a reset when the last client leaves drops clients that connected meanwhile.
Xvfb -noreset -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$root_dir/display" >"$root_dir/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q '[0-9]' "$root_dir/display" || fail "the X server did not start"
export DISPLAY=":$(tr -dc 0-9 <"$root_dir/display")"
wait_for 20 xdpyinfo || fail "the X server on $DISPLAY does not answer"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
  --load="module-null-sink sink_name=nul" --load="module-native-protocol-unix" >"$root_dir/pulse.log" 2>&1 &
pids+=($!)
wait_for 20 pactl info || fail "the sound server did not start"
pactl set-default-sink nul
# A listener on the null sink keeps it running at low latency, as a sound card would; left idle,
# the null sink holds a new stream's first writes for about 2 s.
parec --latency-msec=20 -d nul.monitor --format=s16le --rate=16000 --channels=1 >"$root_dir/sink.raw" &
pids+=($!)
wait_for 10 test -s "$root_dir/sink.raw" || fail "parec records nothing from the sink"
E2E_RECORDING=$root_dir/sink.raw

work=$root_dir/bench
mkdir -p "$work"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
value() { awk -v key="$1" '$1 == key { print $2; found = 1 } END { if (!found) print "nan" }' "$2"; }

echo "== start to window mapped ($starts runs each, interleaved)"
# The first start of each writes its settings and warms the file cache; it is not counted.
"$probe" start Quoravellian 1 "$app" >/dev/null
"$probe" start Bare 1 "$bare" >/dev/null
"$probe" start Plain 1 "$plain" Plain "${pictures[@]}" >/dev/null
for _ in $(seq "$starts"); do
  "$probe" start Quoravellian 1 "$app" | awk '{ print $2 }' >>"$work/start_app"
  "$probe" start Bare 1 "$bare" | awk '{ print $2 }' >>"$work/start_bare"
  "$probe" start Plain 1 "$plain" Plain "${pictures[@]}" | awk '{ print $2 }' >>"$work/start_plain"
done
start_app=$(median <"$work/start_app")
start_bare=$(median <"$work/start_bare")
start_plain=$(median <"$work/start_plain")
echo "quoravellian $start_app ms, bare $start_bare ms, plain $start_plain ms"

echo "== memory after start and CPU time in $idle_seconds idle seconds"
"$probe" idle Quoravellian "$idle_seconds" "$app" >"$work/idle_app" &
idle_app_pid=$!
"$probe" idle Plain "$idle_seconds" "$plain" Plain "${pictures[@]}" >"$work/idle_plain" &
idle_plain_pid=$!
"$probe" idle Bare 1 "$bare" >"$work/idle_bare" || fail "the bare window did not show"
wait "$idle_app_pid" || fail "Quoravellian showed no window"
wait "$idle_plain_pid" || fail "the plain window did not show"
cat "$work/idle_app"

# The toolbar's buttons, found in a picture of the program's window; the Voice button lies between
# Preferences and Speech.
"$app" >"$work/program.log" 2>&1 &
shown_pid=$!
shown=$(wait_window Quoravellian 30) || fail "Quoravellian showed no window"
toolbar_painted() { import -window "$shown" "$work/window.png" && buttons=$(toolbar_buttons "$work/window.png"); }
wait_for 10 toolbar_painted || fail "no toolbar buttons in $work/window.png"
kill "$shown_pid"; wait "$shown_pid" || true
speech_point=$(button_centre "$buttons" speech | tr ' ' ,)
voice_point=$(awk '$1 == "preferences" { x = $2; y = $3 } $1 == "speech" { print int((x + $2) / 2) "," y }' <<<"$buttons")

echo "== first opening of the Voice menu ($menus starts)"
for _ in $(seq "$menus"); do
  "$probe" menu Quoravellian "$voice_point" "$app" | awk '{ print $2 }' >>"$work/menu"
done
menu_ms=$(median <"$work/menu")
echo "$menu_ms ms"

echo "== a click on Speech to the first sound at the sink ($clicks clicks a text size)"
# The first loud sample (|sample| > 500) after the byte offset, in ms after it: the recording holds
# 16 kHz samples of 2 bytes, so an offset is a moment. (awk stops reading at the first.)
first_sound_ms() {
  tail -c +$(( $1 + 1 )) "$E2E_RECORDING" | od -An -v -td2 -w2 |
    awk '{ v = $1 < 0 ? -$1 : $1; if (v > 500) { printf "%.1f\n", (NR - 1) * 2000 / 32000; exit } }' || true
}
# time_to_sound COMMAND...: the sink quiet, runs the command and waits for sound; prints the delay.
time_to_sound() {
  local from
  wait_for 30 quiet_for 0.5 0 || fail "the sink does not fall quiet"
  from=$(recording_position)
  "$@"
  wait_for 30 sounds_since "$from" 160 || fail "no sound at the sink after: $*"
  first_sound_ms "$from"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Settles when the process has used no CPU time for half a second.
settled() {
  local before
  before=$(cpu_ticks "$1"); sleep 0.5
  [ "$(cpu_ticks "$1")" = "$before" ]
}
# awk writes exactly 10 MB itself and cuts the last sentence: with head cutting a pipeline, awk
# dies of SIGPIPE whenever head has read its fill first, and pipefail fails the run.
awk -v size=10485760 'BEGIN { srand(7); split("the harbour lights came on one by one as evening tide rolled in over sand while boats returned slowly", w, " ");
             while (n < size) { s = ""; for (i = 0; i < 12; i++) s = s (i ? " " : "") w[int(rand() * 17) + 1]; s = toupper(substr(s, 1, 1)) substr(s, 2) ". ";
                                if (n + length(s) > size) s = substr(s, 1, size - n); printf "%s", s; n += length(s) } }' >"$work/text_10MB"
head -c 1024 "$work/text_10MB" >"$work/text_1KB"
# The text's first sentence, spoken by the program's start-up voice into a file: paplay plays what
# the program says first, the voice's lead-in silence included.
flite -voice rms -t "$(cut -d. -f1 "$work/text_1KB")." -o "$work/reference.wav"
play_reference() { paplay "$work/reference.wav" & }
# key_to_sound LABEL: starts the program, pastes text_LABEL into its text area, then clicks Speech
# and stops the speech with Escape, $clicks times.
key_to_sound() {
  local program window clip
  "$app" >"$work/program.log" 2>&1 &
  program=$!
  window=$(wait_window Quoravellian 30) || fail "Quoravellian showed no window"
  xclip -selection clipboard -i <"$work/text_$1" &
  clip=$!
  focus "$window"
  click "$window" 170 $(( $(xwininfo -id "$window" | awk '/Height:/ { print $2 }') - 30 ))
  xdotool key ctrl+a ctrl+v
  wait_for 300 settled "$program" || fail "the program does not settle after the paste"
  kill "$clip" 2>/dev/null || true
  for _ in $(seq "$clicks"); do
    time_to_sound "$probe" click Quoravellian "$speech_point" >>"$work/sound_$1"
    focus "$window"
    xdotool key Escape
  done
  kill "$program"; wait "$program" || true
}
for size in 1KB 10MB; do key_to_sound "$size"; done
for _ in $(seq "$clicks"); do
  time_to_sound play_reference >>"$work/sound_paplay"
  wait "$!" || true
done
sound_1KB=$(median <"$work/sound_1KB")
sound_10MB=$(median <"$work/sound_10MB")
sound_paplay=$(median <"$work/sound_paplay")
echo "1 KB $sound_1KB ms, 10 MB $sound_10MB ms, paplay $sound_paplay ms"

echo "== a 1 MB paste into the text area, spell checking off and on (Google Benchmark)"
"$build/bench/paste_bench" --benchmark_format=csv 2>/dev/null | tee "$work/paste.csv"
paste_ms() { awk -F, -v arg="spell_checking:$1" 'index($1, arg) { print $3 }' "$work/paste.csv"; }
paste_off=$(paste_ms 0)
paste_on=$(paste_ms 1)
[ -n "$paste_off" ] && [ -n "$paste_on" ] || fail "paste_bench measured no paste (a benchmark was skipped)"

echo "== speech library (Google Benchmark)"
QUORAVELLIAN_BENCH_QUICK=$quick QUORAVELLIAN_BENCH_RESULTS=$work/speech \
  "$build/bench/speech_bench" --benchmark_counters_tabular=true | tee "$work/speech.log"
grep -q "ERROR OCCURRED" "$work/speech.log" && { echo "bench/run.sh: a benchmark failed" >&2; exit 1; }

speech=$work/speech
rss_app=$(awk '$1 == "rss_kb" { printf "%.1f", $2 / 1024 }' "$work/idle_app")
rss_bare=$(awk '$1 == "rss_kb" { printf "%.1f", $2 / 1024 }' "$work/idle_bare")
idle_cpu=$(awk '$1 == "idle_cpu_ms" { print $2 }' "$work/idle_app")
idle_cpu_plain=$(awk '$1 == "idle_cpu_ms" { print $2 }' "$work/idle_plain")

# Table rows: measure | Quoravellian | reference | ratio | goal | met
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f×", a / b; else print "–" }'; }
verdict() { awk "BEGIN { print ($1) ? \"yes\" : \"**no**\" }"; }
ms() { awk -v v="$1" 'BEGIN { printf "%.1f ms", v }'; }

later() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.0f ms", a - b }'; }

rows=()
rows+=("Start to window mapped (median of $starts, interleaved) | $(ms "$start_app") | bare Qt window $(ms "$start_bare") | $(ratio "$start_app" "$start_bare") | ≤ 1.5× | $(verdict "$start_app <= 1.5 * $start_bare")")
rows+=("… against the same widgets written directly in Qt | $(ms "$start_app") | plain Qt window $(ms "$start_plain") | $(ratio "$start_app" "$start_plain") | ≤ 1× | $(verdict "$start_app <= $start_plain")")
rows+=("First opening of the Voice menu, a click to the menu mapped (median of $menus starts) | $(ms "$menu_ms") | – | – | ≤ 20 ms | $(verdict "$menu_ms <= 20")")
for size in 1KB 10MB; do
  sound_of=sound_$size
  sound=${!sound_of}
  rows+=("A click on Speech to the first sound at the sink, $size of text (median of $clicks) | $(ms "$sound") | \`paplay\` of its first sentence $(ms "$sound_paplay") | $(later "$sound" "$sound_paplay") | parity (≤ + 30 ms) | $(verdict "$sound <= $sound_paplay + 30")")
done
for engine in flite espeak; do
  if [ $engine = flite ]; then label="flite rms"; tool="flite -o"; else label="espeak-ng en"; tool="espeak-ng -w"; fi
  lib=$(value rec_${engine}_library_ms "$speech")
  fine=$(value rec_${engine}_library_fine_ms "$speech")
  cli=$(value rec_${engine}_tool_ms "$speech")
  rows+=("Rec (Save) of a 251-character name, $label, polled every 0.1 s | $(ms "$lib") | \`$tool\` $(ms "$cli") | $(ratio "$lib" "$cli") | ≤ 1.2× + 0.1 s | $(verdict "$lib <= 1.2 * $cli + 100")")
  rows+=("… the same, polled every 1 ms | $(ms "$fine") | \`$tool\` $(ms "$cli") | $(ratio "$fine" "$cli") | ≤ 1.2× | $(verdict "$fine <= 1.2 * $cli")")
done
for engine in flite_rms espeak_en; do
  small=$(value first_block_${engine}_1KB_ms "$speech")
  for size in 1KB 100KB 1MB; do
    delay=$(value first_block_${engine}_${size}_ms "$speech")
    rows+=("startSpeakingString to first block at the output, $size, ${engine/_/ } | $(ms "$delay") | 1 KB $(ms "$small") | $(ratio "$delay" "$small") | ≤ 50 ms, flat | $(verdict "$delay <= 50 && $delay <= 1.5 * $small + 5")")
  done
done
silence_aloud=$(value silence_aloud_ms "$speech")
silence_tool=$(value silence_tool_ms "$speech")
silence_bytes=$(value silence_text_bytes "$speech")
rows+=("Longest silence while speaking $silence_bytes bytes of prose aloud, flite rms | $(ms "$silence_aloud") | \`flite -f\` to a file $(ms "$silence_tool") | $(ratio "$silence_aloud" "$silence_tool") | no gap added (≤ + 30 ms) | $(verdict "$silence_aloud <= $silence_tool + 30")")
rows+=("A 1 MB paste into the text area, spell checking on | $(ms "$paste_on") | checking off $(ms "$paste_off") | $(ratio "$paste_on" "$paste_off") | ≤ 1.2× | $(verdict "$paste_on <= 1.2 * $paste_off")")
rows+=("Resident memory after start | $rss_app MB | bare Qt window $rss_bare MB | $(ratio "$rss_app" "$rss_bare") | – | –")
growth=$(value speak10mb_growth_mb "$speech")
window=$(value speak10mb_seconds "$speech")
rows+=("Resident memory growth while speaking 10 MB of text (first $window s) | $(awk -v v="$growth" 'BEGIN { printf "%.1f MB", v }') | – | – | ≤ 20 MB | $(verdict "$growth <= 20")")
rows+=("CPU time in $idle_seconds idle seconds | $idle_cpu ms | plain Qt window $idle_cpu_plain ms | – | ≈ 0 | $(verdict "$idle_cpu <= 20")")

{
  echo "# Benchmark results"
  echo
  echo "Measured in one run of \`bench/run.sh$([ "$quick" = 1 ] && echo " --quick")\` on $(date -u +%Y-%m-%d),"
  echo "$(nproc) × $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), load average $(cut -d' ' -f1-3 /proc/loadavg),"
  echo "under Xvfb with a PulseAudio null sink. Ratios are Quoravellian ÷ reference."
  echo
  echo "| Measure | Quoravellian | Reference | Ratio | Goal | Met |"
  echo "|---|---|---|---|---|---|"
  printf '| %s |\n' "${rows[@]}"
  echo
  echo "How each is measured:"
  echo "- Start: \`window_probe\` starts the program and waits on the X server for the map of the"
  echo "  top-level window with the exact title; the bare window is an empty QWidget, the plain window"
  echo "  a QMainWindow with a menu bar, a toolbar of the program's five pictures and a text field. The"
  echo "  runtime folder is on tmpfs and a session bus runs, as on a desktop."
  echo "- Voice menu: a second after a start, \`window_probe\` clicks the Voice button (XTest) and waits"
  echo "  for the next window mapped, the menu; its entries are made as it first opens."
  echo "- A click on Speech: the program with the text pasted into its text area; from the click"
  echo "  (XTest) to the first loud sample (|sample| > 500) that a recorder on the null sink's monitor"
  echo "  hears, each click stopped with Escape; the first click after the start loads the engine and"
  echo "  the sound output. The reference is \`paplay\` of the text's first sentence as the start-up"
  echo "  voice speaks it into a file (\`flite -voice rms\`), its lead-in silence included; the sink"
  echo "  and the recorder add their own delay to both, so only the difference means anything."
  echo "- Rec (Save): the speech library's own path as the program takes it (\`startSpeakingString(text,"
  echo "  file)\`, then \`isSpeaking\` every 0.1 s) until the AIFF file is complete, against the engine's"
  echo "  command-line tool writing the same text to a WAV file; the 1 ms row leaves the poll out."
  echo "- First block: from \`startSpeakingString(text)\` to the first block written to the sound"
  echo "  output (an observation hook in the speech library), texts of English prose; a recorder on"
  echo "  the null sink's monitor keeps the sink running as a sound card would."
  echo "- Silence: the longest stretch of near-silence (|sample| ≤ 64) between the first and the last"
  echo "  sound, in what a recorder on the null sink's monitor heard of speech aloud, against the same"
  echo "  in flite's own rendering of the text into a file; more aloud is a gap that the output adds."
  echo "- Paste: \`paste_bench\` pastes 1 MB of prose into a shown text area of the window's size,"
  echo "  then lets the spell check look at what came into view and repaints (median time a paste)."
  echo "- Memory: VmRSS of the program a second after its window mapped; the growth is that of a"
  echo "  process speaking 10 MB aloud through the speech library, sampled every 0.1 s for the window"
  echo "  given (all of it would take days), over a baseline taken with the text already in memory."
  echo "- Idle CPU: utime + stime of the program from /proc/<pid>/stat over $idle_seconds s, left alone"
  echo "  (the kernel counts in ticks of 10 ms; a text field's blinking caret costs a tick or so)."
} >"$output"
echo "== results written to $output"
cat "$output"
