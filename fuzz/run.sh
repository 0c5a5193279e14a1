#!/usr/bin/env bash
# Builds the fuzz targets with clang into the folder given (build-fuzz/ by default) and runs each
# for a bounded time from a scratch copy of its seed corpus, so the repository's corpus stays as
# it is. Exits non-zero when a target crashes or breaks an invariant; the crashing input is kept
# in the build folder.
#   fuzz/run.sh [build-folder] [--seconds N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
seconds=60
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --seconds=*) seconds=${1#*=}; shift ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) build=$1; shift ;;
  esac
done
build=$(realpath -m "$build")

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORAVELLIAN_FUZZ=ON -DQUORAVELLIAN_TESTS=OFF >/dev/null
targets=(recording_name property_list settings_line)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# The targets write small files; memory-backed storage keeps them fast.
scratch_parent=${TMPDIR:-/tmp}
[[ -d /dev/shm && -w /dev/shm ]] && scratch_parent=/dev/shm
scratch=$(mktemp -d "$scratch_parent/quoravellian-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
artifacts="$build/fuzz/crashes"
mkdir -p "$artifacts"

export ASAN_OPTIONS=detect_leaks=1:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  corpus="$scratch/corpus-$target"
  cp -r "fuzz/corpus/$target" "$corpus"
  mkdir -p "$scratch/tmp-$target"
  echo "== fuzz_$target for ${seconds}s"
  if TMPDIR="$scratch/tmp-$target" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
       -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" \
       2>"$scratch/$target.log"; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|DONE' "$scratch/$target.log" || true
  else
    status=1
    echo "fuzz_$target FAILED; the input is in $artifacts" >&2
    tail -n 60 "$scratch/$target.log" >&2
  fi
done
exit $status
