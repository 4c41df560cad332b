#!/usr/bin/env bash
# Builds the plug-in, kavserverd and the thread tests with ThreadSanitizer in
# their own build folder and runs the thread tests there, timing the run.
# Reports of every process (also the servers the tests start) go to files
# beside the build; any report fails the run. From an empty build folder
# with 4 jobs: about 100 s to build, 25 s to run.
set -euo pipefail
build="${1:-build-tsan}"
jobs="${2:-$(nproc)}"
here="$(cd "$(dirname "$0")/.." && pwd)"
tests=(faults_chart_threads_test chart_engine_test server_load_test server_process_test)

start=$(date +%s)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAV_TSAN=ON \
  -DKAV_BENCHMARKS=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target kav_pi kavserverd "${tests[@]}"
built=$(date +%s)

reports="$(cd "$build" && pwd)/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 suppressions=$here/tests/faults/tsan.supp log_path=$reports/report}"
status=0
for t in "${tests[@]}"; do
  # setarch -R: the sanitizer's shadow memory needs the address layout
  # without full randomisation on recent kernels.
  if setarch "$(uname -m)" -R "$build/tests/$t" > "$build/$t.tsan.log" 2>&1; then
    echo "tsan: $t $(grep -c '^\[       OK' "$build/$t.tsan.log" || true) passed"
  else
    status=1
    echo "tsan: $t FAILED, log $build/$t.tsan.log"
    grep -A20 "FAILED\|Failure" "$build/$t.tsan.log" | head -60 || true
  fi
done
if compgen -G "$reports/report*" > /dev/null; then
  status=1
  echo "tsan: data races reported:"
  cat "$reports"/report* | head -200
fi
done_at=$(date +%s)
echo "tsan: build $((built - start)) s, tests $((done_at - built)) s"
exit "$status"
