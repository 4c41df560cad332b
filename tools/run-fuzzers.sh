#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each for FUZZ_SECONDS (default 60)
# from its seed corpus and regression inputs. New inputs collect in
# BUILD/fuzz-corpus/<target>/, crashes in BUILD/fuzz-findings/<target>/ (keep
# each, once fixed, in tests/fuzz/regressions/<target>/). FUZZ_TARGETS, a
# list of target names, runs only those.
set -euo pipefail
build="${1:-build-fuzz}"
jobs="${2:-$(nproc)}"
seconds="${FUZZ_SECONDS:-60}"
here="$(cd "$(dirname "$0")/.." && pwd)"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAV_FUZZ=ON -DKAV_SANITIZE=ON -DKAV_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link > /dev/null
targets=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \(fuzz_[a-z_]*\).*/\1/p')
if [ -n "${FUZZ_TARGETS:-}" ]; then
  targets=$(printf 'fuzz_%s\n' $FUZZ_TARGETS)
fi
[ -n "$targets" ] || { echo "fuzz: no fuzz targets configured"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
summary=()
for target in $targets; do
  name="${target#fuzz_}"
  work="$build/fuzz-corpus/$name"
  findings="$build/fuzz-findings/$name"
  mkdir -p "$work" "$findings"
  seeds=("$here/tests/fuzz/corpus/$name")
  [ -d "$here/tests/fuzz/regressions/$name" ] && seeds+=("$here/tests/fuzz/regressions/$name")
  log="$build/fuzz-$name.log"
  echo "== $name: ${seconds} s"
  result=ok
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/" "$work" "${seeds[@]}" > "$log" 2>&1 ||
    { result=FINDING; status=1; }
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$name: ${execs:-?} executions, $result")
  [ "$result" = ok ] || tail -40 "$log"
done
echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
exit "$status"
