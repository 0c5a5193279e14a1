#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (or
# the folder given) and runs them; any report fails the run. The end-to-end tests are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORAVELLIAN_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# Leaks of system libraries are listed, narrowly, in the suppressions file.
export ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" -LE e2e --no-tests=error --output-on-failure -j"$(nproc)"
