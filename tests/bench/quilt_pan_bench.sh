#!/usr/bin/env bash
# A pan over one chart against the same pan over a quilt of two, in one run:
# kavhost view under Xvfb at 1920 x 1080 over a folder of two overlapping
# charts of one scale, dragging back and forth (eight frames a drag) with
# the view first inside the west chart alone, then across the seam where
# both draw, at half, one and twice the charts' native scale. Prints the
# paint times of each and their ratio. Goal: the quilt's median within
# 1.5 times the single chart's.
# Usage: quilt_pan_bench.sh [BUILD_DIR]; run from BUILD/bench it finds its build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/quilt_bench_setup.sh"

quilt_bench_work pan \
  "quilt pan: kavhost view --script, one chart against a quilt of two at 1920 x 1080" \
  pair

# 6000 x 4000 pixels each, overlapping by a tenth of their width.
"$build/bin/bapmake" sample "$work/pair/WEST.BAP" --width 6000 --height 4000 --north 50.50 \
  --south 50.30 --west -4.60 --east -4.20 --name WEST >/dev/null
"$build/bin/bapmake" sample "$work/pair/EAST.BAP" --width 6000 --height 4000 --north 50.50 \
  --south 50.30 --west -4.24 --east -3.84 --name EAST >/dev/null
native=$(native_ppm "$work/pair/WEST.BAP")

# Forty drags of 300 view pixels each way about the same place, measured
# after a first round that fills the caches.
python3 - "$work/pan.txt" <<'PY'
import sys
round_ = ["drag -300 0 8", "drag 0 -200 8", "drag 300 0 8", "drag 0 200 8"] * 10
lines = round_ + ["times"] + round_ + ["times", "report", "quit"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
status=0
for factor in 0.5 1 2; do
  ppm=$(python3 -c "print($native * $factor)")
  # Inside the west chart alone, and on the middle of the overlap.
  for place in "single 50.40,-4.45" "quilt 50.40,-4.22"; do
    set -- $place
    xvfb-run -a -s "-screen 0 2000x1300x24" "${host[@]}" view "$work/pair" --size 1920x1080 \
      --center "$2" --ppm "$ppm" --script "$work/pan.txt" >"$work/$1-$factor.json" \
      2>>"$work/stderr" || status=1
  done
done
python3 - "$work" <<'PY'
import json, sys
from bench_stats import percentile
work = sys.argv[1]
def measured(name):
    lines = [json.loads(l) for l in open("%s/%s.json" % (work, name)) if l.startswith("{")]
    times = [l["paint_ms"] for l in lines if "paint_ms" in l]
    report = [l for l in lines if "status" in l]
    drawn = report[-1]["status"][3].count(" 1:") if report else 0
    return (sorted(times[1]) if len(times) == 2 else []), drawn
for factor in ("0.5", "1", "2"):
    single, one = measured("single-" + factor)
    quilt, two = measured("quilt-" + factor)
    if not single or not quilt:
        print("x%s: a session did not finish (see its messages)" % factor)
        continue
    print("x%-4s one chart (%d drawn): p50 %.2f p90 %.2f ms; quilt (%d drawn): p50 %.2f p90 %.2f ms;"
          " ratio of medians %.2f (goal <= 1.5)" %
          (factor, one, percentile(single, 50), percentile(single, 90), two,
           percentile(quilt, 50), percentile(quilt, 90),
           percentile(quilt, 50) / percentile(single, 50)))
PY
[ "$status" -eq 0 ] || { echo "a session failed:"; tail -5 "$work/stderr"; }
