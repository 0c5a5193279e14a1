#!/usr/bin/env bash
# Compares how soon builds of the program map their main window: each program is started in turn,
# interleaved, in a private X server, session bus and sound server, and window_probe times the start
# to the map of the window titled "Quoravellian". Prints the median and quartiles of each, and the
# load average before and after, since a busy machine spreads the numbers.
#
#   bench/compare_starts.sh [--runs N] --probe WINDOW_PROBE LABEL=PROGRAM...
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runs=31
probe=
programs=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --probe) probe=$2; shift ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *=*) programs+=("$1") ;;
    *) echo "bench/compare_starts.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$probe" ] && [ ${#programs[@]} -gt 0 ] || { sed -n '7p' "$0" >&2; exit 2; }

source "$here/../tests/e2e/lib.sh"
e2e_setup
bus=
finish() {
  [ -n "$bus" ] && kill "$bus" 2>/dev/null && wait "$bus" 2>/dev/null
  e2e_teardown
}
trap finish EXIT
# As on a desktop a session bus runs: without one, Qt tries to start one when it makes a menu bar.
dbus-daemon --session --nofork --print-address=3 3>"$E2E_ROOT/bus" >/dev/null 2>&1 &
bus=$!
wait_for 20 grep -q . "$E2E_ROOT/bus" || e2e_fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_ROOT/bus")

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The first start of each writes its settings and warms the file cache; it is not counted.
for entry in "${programs[@]}"; do "$probe" start Quoravellian 1 "${entry#*=}" >/dev/null; done
for _ in $(seq "$runs"); do
  for entry in "${programs[@]}"; do
    "$probe" start Quoravellian 1 "${entry#*=}" | awk '{ print $2 }' >>"$E2E_ROOT/start_${entry%%=*}"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in "${programs[@]}"; do
  sort -g "$E2E_ROOT/start_${entry%%=*}" | awk -v label="${entry%%=*}" '{ v[NR] = $1 }
    END { printf "%-12s median %6.1f ms  quartiles %6.1f – %6.1f ms  (%d runs)\n", label, v[int((NR + 1) / 2)],
                 v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)], NR }'
done
