#!/usr/bin/env bash
# The viewer's paint of a pan frame: kavhost view under Xvfb at 1920 x 1080
# over one chart, dragging back and forth (eight frames a drag) at the
# chart's native scale and at half of it. Prints the median and 90th
# percentile of the whole paint (the frame drawn and put on the window) and
# of the putting on the window alone. Goal: the paint's median <= 1 ms.
# Usage: viewer_paint_bench.sh [BUILD_DIR]; run from BUILD/bench it finds its build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/quilt_bench_setup.sh"

quilt_bench_work viewer-paint \
  "viewer paint: kavhost view --script, pan frames of one chart at 1920 x 1080" one

"$build/bin/bapmake" sample "$work/one/PAINT.BAP" --width 8000 --height 6000 --north 50.50 \
  --south 50.20 --west -4.60 --east -4.00 --name PAINT >/dev/null
native=$(native_ppm "$work/one/PAINT.BAP")

# Forty drags of 200 view pixels about the chart's middle, measured after a
# first round that fills the caches.
python3 - "$work/pan.txt" <<'PY'
import sys
round_ = ["drag -200 0 8", "drag 0 -150 8", "drag 200 0 8", "drag 0 150 8"] * 10
lines = round_ + ["times"] + round_ + ["times", "quit"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
status=0
for factor in 1 0.5; do
  ppm=$(python3 -c "print($native * $factor)")
  xvfb-run -a -s "-screen 0 2000x1300x24" "${host[@]}" view "$work/one" --size 1920x1080 \
    --center 50.35,-4.30 --ppm "$ppm" --script "$work/pan.txt" >"$work/pan-$factor.json" \
    2>>"$work/stderr" || status=1
done
python3 - "$work" <<'PY'
import json, sys
from bench_stats import percentile
work = sys.argv[1]
for factor, name in (("1", "native scale"), ("0.5", "half the native scale")):
    lines = [json.loads(l) for l in open("%s/pan-%s.json" % (work, factor)) if l.startswith("{")]
    times = [l for l in lines if "paint_ms" in l]
    if len(times) != 2:
        print("%s: the session did not finish (see its messages)" % name)
        continue
    paint, show = times[1]["paint_ms"], times[1].get("show_ms", [])
    print("%-22s %d frames: paint ms p50 %.2f p90 %.2f (goal p50 <= 1)" %
          (name, len(paint), percentile(paint, 50), percentile(paint, 90)))
    if show:
        print("%-22s   of which put on the window: p50 %.2f p90 %.2f" %
              ("", percentile(show, 50), percentile(show, 90)))
PY
[ "$status" -eq 0 ] || { echo "a session failed:"; tail -5 "$work/stderr"; }
exit "$status"
