"""The demo's summary: what the scan found, the pictures, the frame times."""
import glob
import json
import os
import statistics
import sys

demo = sys.argv[1]
lines = [json.loads(l) for l in open(os.path.join(demo, "json", "scan.json"))]
charts = [l for l in lines if "path" in l]
totals = next((l for l in lines if "count" in l), {})
print()
print("Charts found by the scan: %d (%d failed) in %.2f s" %
      (totals.get("count", len(charts)), totals.get("failed", 0), totals.get("seconds", 0)))
projections = {1: "Mercator", 2: "Transverse Mercator", 3: "conic"}


def degrees(value, positive, negative):
    return "%.4f %s" % (abs(value), positive if value >= 0 else negative)


for c in charts:
    south, west, north, east = c["extent"]
    print("  %-22s 1:%-7d %-20s %4d x %-4d px  %s to %s, %s to %s" %
          (c["name"], c["native_scale"], projections.get(c["projection"], "?"),
           c["width"], c["height"], degrees(south, "N", "S"), degrees(north, "N", "S"),
           degrees(west, "E", "W"), degrees(east, "E", "W")))
info = [json.loads(l) for l in open(os.path.join(demo, "json", "info.json"))]
for c in info:
    state = "ready" if c.get("ready") else "NOT ready"
    print("  %-22s %s, georeference error factor %.2g %s" %
          (c["name"], state, c["error_factor"], c.get("extra_info", "")))
pictures = sorted(glob.glob(os.path.join(demo, "pictures", "*.png")))
print()
print("Pictures (%d) in %s/pictures/, e.g." % (len(pictures), demo))
for p in pictures[:3]:
    print("  " + os.path.basename(p))
quilts = [json.loads(l) for l in open(os.path.join(demo, "json", "quilts.json"))]
print()
print("The chart set quilted (the most detailed chart wins where charts overlap):")
for q in quilts:
    drawn = ", ".join("%s %d px" % (os.path.basename(c["path"]), c["pixels"]) for c in q["charts"])
    print("  %-26s %s" % (os.path.basename(q["output"]), drawn))
# The frames' lines; the picture of the last frame has a line of its own.
frames = [f for f in (json.loads(l) for l in open(os.path.join(demo, "json", "frames.json")))
          if "frame" in f]
if frames:
    whole = frames[0]["ms"]
    pans = [f["ms"] for f in frames[1:]]
    print()
    print("Frame times, harbour chart at native scale, 800 x 600:")
    print("  whole render      %7.2f ms" % whole)
    if pans:
        print("  cached pan        %7.2f ms median, %.2f ms slowest of %d" %
              (statistics.median(pans), max(pans), len(pans)))
thumb = json.load(open(os.path.join(demo, "json", "thumbnail.json")))
print("Thumbnail %d x %d: %s" % (thumb["width"], thumb["height"],
                                 os.path.join(demo, "pictures", "kavel_harbour_thumbnail.png")))
