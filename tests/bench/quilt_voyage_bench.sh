#!/usr/bin/env bash
# A voyage: kavhost view under Xvfb at 1920 x 1080 pans east at the charts'
# native scale along a strip of 240 adjacent generated charts, from the
# first to the last, with the host's default bound on open charts. Prints
# the resident memory after a warm-up over the first 40 charts, every 40
# charts after it and at the end, the charts open at the end, and the
# frames' paint times. Goal: memory at the end within 10 % of its value
# after the warm-up.
# Usage: quilt_voyage_bench.sh [BUILD_DIR]; run from BUILD/bench it finds its build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/quilt_bench_setup.sh"
charts=240

quilt_bench_work voyage \
  "quilt voyage: kavhost view --script, a pan east along $charts adjacent charts at 1920 x 1080" \
  strip

# Each chart 800 x 600 pixels and 0.04 degrees of longitude, its west edge
# its neighbour's east edge.
python3 - "$work/strip" "$build/bin/bapmake" "$charts" <<'PY'
import concurrent.futures, subprocess, sys
out, bapmake, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
def chart(k):
    west = -6.0 + 0.04 * k
    subprocess.run([bapmake, "sample", "%s/STRIP_%03d.BAP" % (out, k), "--width", "800",
                    "--height", "600", "--north", "50.32", "--south", "50.30", "--west",
                    repr(west), "--east", repr(west + 0.04), "--name", "STRIP %d" % k],
                   check=True, stdout=subprocess.DEVNULL)
with concurrent.futures.ThreadPoolExecutor(4) as pool:
    list(pool.map(chart, range(count)))
PY
native=$(native_ppm "$work/strip/STRIP_000.BAP")

# Two drags of 400 view pixels a chart, eight frames each; the memory after
# the first 40 charts and after every 40 more.
python3 - "$work/voyage.txt" "$charts" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
lines = []
for k in range(2, count - 2):
    lines += ["drag -400 0 8", "drag -400 0 8"]
    if (k - 2) % 40 == 39:
        lines += ["times", "memory"]
lines += ["times", "memory", "report", "quit"]
open(path, "w").write("\n".join(lines) + "\n")
PY
status=0
xvfb-run -a -s "-screen 0 2000x1300x24" "${host[@]}" view "$work/strip" --size 1920x1080 \
  --center 50.31,$(python3 -c "print(-6.0 + 0.04 * 2.5)") --ppm "$native" \
  --script "$work/voyage.txt" >"$work/voyage.json" 2>"$work/stderr" || status=1
python3 - "$work/voyage.json" <<'PY'
import json, sys
from bench_stats import percentile
lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
rss = [l["rss_kib"] for l in lines if "rss_kib" in l]
times = [t for l in lines if "paint_ms" in l for t in l["paint_ms"]]
report = [l for l in lines if "open_charts" in l]
if len(rss) < 2 or not report:
    print("the voyage did not finish (see its messages)")
    sys.exit(0)
print("resident memory MiB, after the first 40 charts and every 40 after: " +
      " ".join("%.1f" % (r / 1024) for r in rss))
print("at the end %+.1f %% of after the warm-up (goal within 10 %%); %d charts open at the end" %
      ((rss[-1] - rss[0]) / rss[0] * 100, report[-1]["open_charts"]))
print("paint ms over %d frames: p50 %.2f  p99 %.2f  max %.2f" %
      (len(times), percentile(times, 50), percentile(times, 99), max(times)))
PY
[ "$status" -eq 0 ] || { echo "the session failed:"; tail -5 "$work/stderr"; }
