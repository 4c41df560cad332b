"""A pan across one chart: 40 viewports at its native scale, each 6 view
pixels east and 3 north of the one before. Prints "lat lon ppm" lines."""
import json
import math
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from plan import MERCATOR_METRES_PER_DEGREE, native_ppm  # noqa: E402

charts = [json.loads(line) for line in open(sys.argv[1])]
chart = next(c for c in charts if c["path"] == sys.argv[2])
south, west, north, east = chart["extent"]
p = native_ppm(chart)
lat, lon = (south + north) / 2, (west + east) / 2 - (east - west) * 0.1
degrees_per_pixel = 1 / (p * MERCATOR_METRES_PER_DEGREE)
for k in range(40):
    plat = lat + 3 * k * degrees_per_pixel * math.cos(math.radians(lat))
    print(repr(plat), repr(lon + 6 * k * degrees_per_pixel), repr(p))
