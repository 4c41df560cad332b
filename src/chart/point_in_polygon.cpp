/*
 * Counts the edges that a ray of constant latitude crosses, an odd count meaning inside, and
 * compares the polygon's own points only when the count is even.
 */
#include "point_in_polygon.h"

namespace {

constexpr float kFarLon = 1000000.0f;

// Whether the edge from a to b crosses the ray from (lat, lon) towards the
// far longitude.
bool crosses(const float *a, const float *b, float lon, float lat) {
  const float aLat = a[0], aLon = a[1], bLat = b[0], bLon = b[1];
  // A point level with the ray counts as below it, so a boundary rising through a vertex is
  // counted once, not twice.
  const int sa = aLat > lat ? 1 : -1;
  const int sb = bLat > lat ? 1 : -1;
  if (sa * sb > 0) return false;
  const float e = (bLon - aLon) * (lat - aLat);
  const int t1 = e > (lon - aLon) * (bLat - aLat) ? 1 : -1;
  // Different answers at the ray's two ends mean the edge passes between them.
  const int t2 = e > (kFarLon - aLon) * (bLat - aLat) ? 1 : -1;
  return t1 * t2 <= 0;
}

}  // namespace

bool IsPointInPolygon(const float *points, int count, float lon, float lat) {
  if (!points || count <= 0) return false;
  int crossings = 0;
  for (int k = 0; k < count; k++) {
    const float *a = points + 2 * k;
    // The modulo joins the last point to the first.
    const float *b = points + 2 * ((k + 1) % count);
    if (crosses(a, b, lon, lat)) crossings++;
  }
  if (crossings % 2 == 1) return true;
  for (int k = 0; k < count; k++)
    if (points[2 * k] == lat && points[2 * k + 1] == lon) return true;
  return false;
}
