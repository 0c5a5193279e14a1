#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a packager would, and checks what the desktop
# needs to start the program in one click: a valid desktop entry whose Exec is the launcher in
# bin/, the launcher starting the installed program beside its Resources, and the icon in the
# hicolor theme.
# Usage: install.sh BUILD_DIR
set -u
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(realpath "$1")
root=$(mktemp -d "${TMPDIR:-/tmp}/quoravellian-install.XXXXXX")
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAIL: $*" >&2; exit 1; }

# A prefix with a blank in it: the desktop entry must quote its Exec.
prefix="$root/the prefix"
cmake --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1 ||
  { cat "$root/install.log" >&2; fail "cmake --install into $prefix failed"; }
launcher=$prefix/bin/quoravellian
installed=$prefix/lib/quoravellian/bin/quoravellian
entry=$prefix/share/applications/quoravellian.desktop
icon=$prefix/share/icons/hicolor/128x128/apps/quoravellian.png

echo "--- the desktop entry is valid and runs the launcher"
[ -f "$entry" ] || fail "no desktop entry at $entry"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refuses $entry: $report"
[ -z "$report" ] || fail "desktop-file-validate warns about $entry: $report"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "\"$launcher\"" ] || fail "Exec is $exec_line, not the quoted launcher $launcher"
grep -qx 'Icon=quoravellian' "$entry" || fail "the entry names another icon: $(grep '^Icon=' "$entry")"

echo "--- the icon is in the hicolor theme"
[ "$(identify -format %wx%h "$icon" 2>&1)" = 128x128 ] || fail "no 128x128 icon at $icon"

echo "--- the launcher leads to the installed program beside its Resources, and starts it"
[ -x "$launcher" ] || fail "no launcher at $launcher"
[ "$(realpath "$launcher")" = "$(realpath "$installed")" ] || fail "$launcher leads to $(realpath "$launcher")"
for picture in Prefs_General.tiff "Prefs_Audio Driver.tiff" Record1BN.tiff icnFolder.png voice.png \
               aboutquoravellian.png AppIcon.png; do
  [ -f "$(dirname "$(dirname "$(realpath "$launcher")")")/Resources/$picture" ] ||
    fail "$picture is not in the Resources folder beside the launcher's program"
done
QT_QPA_PLATFORM=offscreen "$launcher" >"$root/program.log" 2>&1 &
program=$!
settings="$XDG_CONFIG_HOME/Ostrel Utilities/Quoravellian/Quoravellian.txt"
for _ in $(seq 100); do [ -s "$settings" ] && break; kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
[ -s "$settings" ] || { cat "$root/program.log" >&2; fail "the launched program did not start up"; }
[ "$(realpath "/proc/$program/exe")" = "$(realpath "$installed")" ] || fail "the launcher ran another program"
kill -TERM "$program"
wait "$program"
status=$?
program=
[ "$status" -eq 0 ] || { cat "$root/program.log" >&2; fail "the program exited with $status"; }
echo "PASS: install"
