#!/usr/bin/env bash
# Builds everything and runs every test.
# Usage: scripts/test.sh [--sanitize|--tsan] [extra cmake -D options]
# --sanitize runs every test under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/);
# --tsan runs the tests labelled "threads" (those that start threads) under ThreadSanitizer
# (build-tsan/).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
source scripts/build.sh "$@"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
select=()
[[ $mode == --tsan ]] && select=(-L threads)
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 300 --no-tests=error "${select[@]}"
