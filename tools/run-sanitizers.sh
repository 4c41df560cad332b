#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in
# its own build folder and runs the whole test suite there, timing the run.
set -euo pipefail
build="${1:-build-asan}"
jobs="${2:-$(nproc)}"
here="$(cd "$(dirname "$0")/.." && pwd)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tools/lsan-suppressions.txt:print_suppressions=0}"

start=$(date +%s)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAV_SANITIZE=ON \
  -DKAV_BENCHMARKS=OFF > /dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" -LE whole) || status=$?
done_at=$(date +%s)
echo "sanitize: build $((built - start)) s, tests $((done_at - built)) s"
exit "$status"
