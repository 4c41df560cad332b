"""Three views per chart for the demo: overview, native resolution, detail.

Reads kavhost info's JSON lines; prints "chart scale-name ppm lat lon" lines.
The native resolution is estimated from the chart's extent and size on the
charts' Mercator plane; render draws whatever scale it is given.
"""
import json
import math
import sys

MERCATOR_METRES_PER_DEGREE = 6378137.0 * 0.9996 * math.pi / 180

def native_ppm(chart):
    south, west, north, east = chart["extent"]
    return chart["width"] / ((east - west) * MERCATOR_METRES_PER_DEGREE)

def main():
    for line in open(sys.argv[1]):
        chart = json.loads(line)
        if chart.get("init") != 0:
            continue
        south, west, north, east = chart["extent"]
        lat, lon = (south + north) / 2, (west + east) / 2
        p = native_ppm(chart)
        for name, factor in (("overview", 0.25), ("native", 1.0), ("detail", 2.0)):
            print(chart["path"], name, repr(p * factor), repr(lat), repr(lon))


if __name__ == "__main__":
    main()
