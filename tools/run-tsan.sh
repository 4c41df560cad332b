#!/usr/bin/env bash
# Builds the plug-in, kavserverd, kavhost and the thread tests with
# ThreadSanitizer in their own build folder and runs the thread tests there,
# timing the run: charts drawn on many threads, the server under load, and
# shop runs whose download thread is aborted, retried and completed, and
# archives unpacked several entries at a time, and view memory taken by one
# view from another.
# Reports of every process (also the servers and kavhost runs the tests
# start) go to files beside the build; any report fails the run. From an
# empty build folder with 4 jobs: about 2 minutes to build, 90 s to run.
set -euo pipefail
build="${1:-build-tsan}"
jobs="${2:-$(nproc)}"
here="$(cd "$(dirname "$0")/.." && pwd)"
# Test program, and the cases of it to run ("*" for all).
tests=(faults_chart_threads_test:"*" chart_engine_test:"*" raster_tests:"RowCacheBound.*" server_load_test:"*"
  server_process_test:"*" plugin_supervisor_test:"*" faults_shop_test:"InstalledSetTest.*:Archives/*:SecretsTest.*"
  shopgui_page_tests:"InterruptedDownloadTest.*" shopgui_unzip_tests:"ExtractZipFilesTest.*:Archives/*"
  shopgui_install_tests:"*" raster_pixel_cache_tests:"*")
targets=()
for t in "${tests[@]}"; do targets+=("${t%%:*}"); done

start=$(date +%s)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAV_TSAN=ON \
  -DKAV_BENCHMARKS=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target kav_pi kavserverd kavhost kav_translations "${targets[@]}"
built=$(date +%s)

reports="$(cd "$build" && pwd)/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 suppressions=$here/tests/faults/tsan.supp log_path=$reports/report}"
status=0
for entry in "${tests[@]}"; do
  t="${entry%%:*}"
  # setarch -R: the sanitizer's shadow memory needs the address layout
  # without full randomisation on recent kernels.
  if setarch "$(uname -m)" -R "$build/tests/$t" --gtest_filter="${entry#*:}" \
      > "$build/$t.tsan.log" 2>&1; then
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
