#!/usr/bin/env bash
# Cold start: `kavhost --headless info CHART` with no server running (the
# plug-in starts its own and stops it when kavhost exits) against gdalinfo
# of the same chart's .KAP, the two run in turn; medians and their ratio.
# The goal is a ratio of at most 3. Uses the public charts (KAV_REAL_CHARTS).
# Usage: cold_start_bench.sh [BUILD_DIR]; run from BUILD/bench it finds its build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/..}"
case "$build" in --*) build="$here/..";; esac
build="$(cd "$build" && pwd)"
runs="${KAV_COLD_START_RUNS:-15}"

echo "== cold start: kavhost --headless info against gdalinfo of the .KAP"
if [ -z "${KAV_REAL_CHARTS:-}" ] || ! command -v gdalinfo >/dev/null; then
  echo "skipped (needs KAV_REAL_CHARTS and gdalinfo)"
  exit 0
fi
work="$(mktemp -d /tmp/kav-cold-start-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/data"
# A runtime folder of its own: no server of anyone else's is found.
export XDG_RUNTIME_DIR="$work/run"
now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for chart in "$KAV_REAL_CHARTS"/*.BAP; do
  kap="${chart%.BAP}.KAP"
  [ -f "$kap" ] || continue
  : >"$work/ours" && : >"$work/gdal"
  init=""
  for _ in $(seq 1 "$runs"); do
    t0="$(now)"
    out="$("$build/bin/kavhost" --headless --data-dir "$work/data" info "$chart" 2>>"$work/stderr.txt")"
    t1="$(now)"
    gdalinfo "$kap" >/dev/null 2>&1
    t2="$(now)"
    echo $(((t1 - t0) / 1000)) >>"$work/ours"
    echo $(((t2 - t1) / 1000)) >>"$work/gdal"
    init="$(echo "$out" | sed -n 's/.*"init":\([0-9]*\).*/\1/p')"
  done
  left="$(ls -A "$work/run/kav" 2>/dev/null | wc -l)"
  awk -v n="$(basename "$chart")" -v a="$(median <"$work/ours")" -v b="$(median <"$work/gdal")" \
    -v r="$runs" -v i="$init" -v c="$(nproc)" -v l="$left" \
    'BEGIN { printf "%s: kavhost info %.1f ms, gdalinfo %.1f ms (medians of %d runs in turn, %d cores): %.2fx, goal at most 3 (init %s, socket files left %d)\n", n, a / 1000, b / 1000, r, c, a / b, i, l }'
done
