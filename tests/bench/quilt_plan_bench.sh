#!/usr/bin/env bash
# Planning a frame over a large folder: kavhost view under Xvfb at
# 1920 x 1080 over 2,000 generated charts in a 50 x 40 grid, panning across
# it at twice, once and half the charts' native scale. Prints the time each
# frame took to find its charts and patches (candidates from the index of
# extents, the rule, the patches), with the charts in view then. Goal: under
# 1 ms a frame.
# Usage: quilt_plan_bench.sh [BUILD_DIR]; run from BUILD/bench it finds its build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/quilt_bench_setup.sh"

quilt_bench_work plan \
  "quilt planning: kavhost view --script over a folder of 2,000 charts at 1920 x 1080" \
  folder

# 240 x 180 pixels each, overlapping their neighbours by a thirtieth.
python3 - "$work/folder" "$build/bin/bapmake" <<'PY'
import concurrent.futures, subprocess, sys
out, bapmake = sys.argv[1], sys.argv[2]
def chart(ij):
    i, j = ij
    south, west = 50.0 + 0.02 * i, -5.0 + 0.03 * j
    subprocess.run([bapmake, "sample", "%s/G_%02d_%02d.BAP" % (out, i, j), "--width", "240",
                    "--height", "180", "--north", repr(south + 0.0207), "--south", repr(south),
                    "--west", repr(west), "--east", repr(west + 0.031), "--name",
                    "G %d %d" % (i, j)], check=True, stdout=subprocess.DEVNULL)
with concurrent.futures.ThreadPoolExecutor(4) as pool:
    list(pool.map(chart, [(i, j) for i in range(50) for j in range(40)]))
PY
native=$(native_ppm "$work/folder/G_00_00.BAP")
# Sixty drags round a square on the grid, each reported after its last frame.
python3 - "$work/plan.txt" <<'PY'
import sys
lines = []
for dx, dy in ((-120, 0), (0, 120), (120, 0), (0, -120)):
    lines += ["drag %d %d 4" % (dx, dy), "report"] * 15
open(sys.argv[1], "w").write("\n".join(lines + ["quit"]) + "\n")
PY
status=0
for factor in 2 1 0.5; do
  ppm=$(python3 -c "print($native * $factor)")
  xvfb-run -a -s "-screen 0 2000x1300x24" "${host[@]}" view "$work/folder" --size 1920x1080 \
    --center 50.5,-4.4 --ppm "$ppm" --script "$work/plan.txt" >"$work/plan-$factor.json" \
    2>>"$work/stderr" || status=1
done
python3 - "$work" <<'PY'
import json, sys
from bench_stats import percentile
work = sys.argv[1]
for factor in ("2", "1", "0.5"):
    lines = [json.loads(l) for l in open("%s/plan-%s.json" % (work, factor)) if l.startswith("{")]
    reports = [l for l in lines if "plan_ms" in l]
    if not reports:
        print("x%s: the session did not finish (see its messages)" % factor)
        continue
    plans = [l["plan_ms"] for l in reports]
    # Frames that opened no chart again plan from what is open.
    steady = [b["plan_ms"] for a, b in zip(reports, reports[1:])
              if b["reopened_charts"] == a["reopened_charts"]]
    drawn = [l["status"][3].count(" 1:") for l in reports]
    print("x%-4s %d frames, %d to %d charts drawn, %d open at the end: plan ms p50 %.3f"
          "  p99 %.3f  max %.3f; of the %d that opened no chart: p99 %.3f  max %.3f (goal < 1)" %
          (factor, len(plans), min(drawn), max(drawn), reports[-1]["open_charts"],
           percentile(plans, 50), percentile(plans, 99), max(plans), len(steady),
           percentile(steady, 99) if steady else 0, max(steady) if steady else 0))
PY
[ "$status" -eq 0 ] || { echo "a session failed:"; tail -5 "$work/stderr"; }
