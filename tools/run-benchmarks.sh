#!/usr/bin/env bash
# Runs every benchmark the build made; figures go to standard output.
set -euo pipefail
build="${1:-build}"
shopt -s nullglob
found=0
for bench in "$build"/bench/*; do
  [ -x "$bench" ] || continue
  found=1
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2
done
[ "$found" -eq 1 ] || echo "no benchmarks built in $build/bench"
