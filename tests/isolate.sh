#!/usr/bin/env bash
# Runs one test command with a private HOME, XDG folders and runtime folder, removed afterwards.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/quoravellian-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home/Desktop" "$root/config" "$root/data" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" QT_QPA_PLATFORM=offscreen
unset XDG_DESKTOP_DIR
"$@"
