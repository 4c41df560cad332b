#!/usr/bin/env bash
# Builds the plug-in, kavserverd and the thread tests with ThreadSanitizer in
# their own build folder and runs the thread tests there, timing the run.
set -euo pipefail
build="${1:-build-tsan}"
jobs="${2:-$(nproc)}"
here="$(cd "$(dirname "$0")/.." && pwd)"
tests=(faults_chart_threads_test chart_engine_test)

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tests/faults/tsan.supp}"

start=$(date +%s)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAV_TSAN=ON \
  -DKAV_BENCHMARKS=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target kav_pi kavserverd "${tests[@]}"
built=$(date +%s)
status=0
for t in "${tests[@]}"; do
  # setarch -R: the sanitizer's shadow memory needs the address layout
  # without full randomisation on recent kernels.
  setarch "$(uname -m)" -R "$build/tests/$t" > "$build/$t.tsan.log" 2>&1 || {
    status=1
    grep -A40 "WARNING: ThreadSanitizer\|FAILED" "$build/$t.tsan.log" | head -120
  }
  echo "tsan: $t $(grep -c '^\[       OK' "$build/$t.tsan.log" || true) passed, log $build/$t.tsan.log"
done
done_at=$(date +%s)
echo "tsan: build $((built - start)) s, tests $((done_at - built)) s"
exit "$status"
