#!/usr/bin/env bash
# Soak of the viewer over a quilted set of 21 charts, and over a set of 9
# charts turned 20 to 45 degrees against each other: scripted sessions of
# `kavhost view --script` under Xvfb at 1920 x 1080 (one canvas, then two
# side by side) that pan, zoom across every preferred scale, step through
# the charts' detail and change colour schemes, 10,000 frames in all.
# Each session runs its pass twice and measures the second: the first is
# the warm-up, after which everything the pass visits has been visited once.
# Prints the measured frames' paint-time percentiles and the resident memory
# after the warm-up and at the end. Goals: memory growth after warm-up under 5 %,
# no frame over 33 ms, the 99th percentile under 16 ms.
# Usage: quilt_soak_bench.sh [BUILD_DIR]; run from BUILD/bench it finds its build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/quilt_bench_setup.sh"
frames="${KAV_SOAK_FRAMES:-10000}"

quilt_bench_work soak \
  "quilt soak: kavhost view --script, $frames frames over each of two sets at 1920 x 1080" \
  charts skewed

# An overview, four charts on its quarters and sixteen on theirs, each four
# times as detailed as the one below it, and overlapping its neighbours.
python3 - "$work/charts" "$build/bin/bapmake" <<'PY'
import subprocess, sys
out, bapmake = sys.argv[1], sys.argv[2]
north, south, west, east = 50.60, 50.20, -4.60, -4.00
def chart(name, n, s, w, e, width, height, scale):
    subprocess.run([bapmake, "sample", "%s/%s.BAP" % (out, name), "--width", str(width),
                    "--height", str(height), "--north", repr(n), "--south", repr(s),
                    "--west", repr(w), "--east", repr(e), "--scale", str(scale),
                    "--name", name], check=True, stdout=subprocess.DEVNULL)
chart("OVERVIEW", north, south, west, east, 2400, 2400, 100000)
for level, parts, scale in ((1, 2, 25000), (2, 4, 6250)):
    dlat, dlon = (north - south) / parts, (east - west) / parts
    for i in range(parts):
        for j in range(parts):
            pad = 0.1  # a tenth of a part over each neighbour
            chart("L%d_%d_%d" % (level, i, j), north - i * dlat + pad * dlat,
                  north - (i + 1) * dlat - pad * dlat, west + j * dlon - pad * dlon,
                  west + (j + 1) * dlon + pad * dlon, 2400 * 2 ** level // parts * 2,
                  2400 * 2 ** level // parts * 2, scale)
PY
"$build/bench-tools/quilt_skewed_set" "$work/skewed"

# The scripts: frames counted as the viewer paints them.
python3 - "$work" "$frames" <<'PY'
import random, sys
work, total = sys.argv[1], int(sys.argv[2])
random.seed(7)
def session(name, target, split):
    lines, made = [], 0
    def add(line, frames):
        nonlocal made
        lines.append(line)
        made += frames
    def round_(limit):
        while made < limit:
            kind = random.random()
            if split and kind < 0.1:
                add("canvas %d" % random.randint(1, 2), 0)
            elif kind < 0.55:
                dx, dy, steps = random.randint(-300, 300), random.randint(-200, 200), 8
                add("drag %d %d %d" % (dx, dy, steps), steps)
            elif kind < 0.8:
                clicks = random.choice((-3, -2, -1, 1, 2, 3))
                add("wheel %d" % clicks, abs(clicks))
            elif kind < 0.9:
                add("key " + random.choice(("pagedown", "pageup", "left", "right", "up", "down")), 1)
            elif kind < 0.97:
                add("key " + random.choice("0123"), 1)
            else:
                add("key home", 1)
    # A pass starts from each canvas's fit, in the day scheme, and visits
    # every preferred scale once, in and out, before its walk.
    for canvas in (2, 1) if split else (0,):
        if canvas:
            add("canvas %d" % canvas, 0)
        add("key home", 1)
        add("key 0", 1)
    for _ in range(9):
        add("wheel 1", 1)
    for _ in range(12):
        add("wheel -1", 1)
    round_(target)
    # The same pass twice: the first fills what the viewer keeps (rows of
    # every chart it reaches, views of every size, the threads' heaps), so
    # the second, the one measured, shows the steady state.
    lines = lines + ["times", "memory"] + lines + ["times", "memory", "quit"]
    open("%s/%s.txt" % (work, name), "w").write("\n".join(lines) + "\n")
# Not every action paints a frame (a zoom at a limit, a drag the toolkit
# merges): about three in four do.
total = total * 4 // 3
single = total * 7 // 10
session("single", single, False)
session("split", total - single, True)
PY

status=0
run() {
  xvfb-run -a -s "-screen 0 2000x1300x24" "${host[@]}" view "$work/$1" --script "$work/$2.txt" \
    $3 >"$work/$1-$2.json" 2>>"$work/stderr" || status=1
}
for set in charts skewed; do
  run $set single "--size 1920x1080"
  run $set split "--split --size 960x1080"
done
python3 - "$work" <<'PY'
import json, os, sys
from bench_stats import percentile
work = sys.argv[1]
all_times = []
for chart_set, kind in (("charts", "nested"), ("skewed", "turned 20-45 degrees")):
    count = len([f for f in os.listdir("%s/%s" % (work, chart_set)) if f.endswith(".BAP")])
    print("%s set, %d charts %s:" % (chart_set, count, kind))
    for name, shape in (("single", "one canvas 1920 x 1080"), ("split", "two canvases 960 x 1080")):
        path = "%s/%s-%s.json" % (work, chart_set, name)
        lines = [json.loads(l) for l in open(path) if l.startswith("{")]
        times = [l["paint_ms"] for l in lines if "paint_ms" in l]
        rss = [l["rss_kib"] for l in lines if "rss_kib" in l]
        if len(times) < 2 or len(rss) < 2:
            print("%s: the session did not finish (see its messages)" % name)
            continue
        soak = times[1]
        all_times += soak
        growth = (rss[1] - rss[0]) / rss[0] * 100
        print("%-6s %s: %d frames after %d of warm-up" % (name, shape, len(soak), len(times[0])))
        print("       paint ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f" %
              (percentile(soak, 50), percentile(soak, 90), percentile(soak, 99), max(soak)))
        print("       resident memory: %.1f MiB after warm-up, %.1f MiB at the end (%+.1f %%)" %
              (rss[0] / 1024, rss[1] / 1024, growth))
if all_times:
    over = sum(1 for t in all_times if t > 33)
    print("all    %d frames: p99 %.2f ms (goal < 16), max %.2f ms (goal <= 33), %d over 33 ms" %
          (len(all_times), percentile(all_times, 99), max(all_times), over))
PY
[ "$status" -eq 0 ] || { echo "a session failed:"; tail -5 "$work/stderr"; }
