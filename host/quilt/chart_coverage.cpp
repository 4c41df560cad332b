/*
 * Turns a chart's coverage tables into polygons and tests positions against them. chartCovers
 * reads the tables afresh on each call and stops at the first polygon that holds the position.
 */
#include "chart_coverage.h"

namespace kavhost {
namespace {

bool containsAsIs(const GeoPolygon &polygon, double lat, double lon) {
  bool inside = false;
  for (size_t k = 0, prev = polygon.size() - 1; k < polygon.size(); prev = k++) {
    const GeoPoint &a = polygon[k], &b = polygon[prev];
    // Skips edges that do not span the latitude. Level edges go too, so the division below never
    // has a zero divisor, and a vertex shared by two edges is not counted twice.
    if ((a.lat > lat) == (b.lat > lat)) continue;
    const double crossLon = a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat);
    if (lon < crossLon) inside = !inside;
  }
  return inside;
}

}  // namespace

std::vector<GeoPolygon> coveragePolygons(PlugInChartBase &chart) {
  std::vector<GeoPolygon> polygons;
  for (int table = 0; table < chart.GetCOVREntries(); ++table) {
    const int count = chart.GetCOVRTablenPoints(table);
    const float *points = chart.GetCOVRTableHead(table);
    if (!points || count < 3) continue;
    GeoPolygon polygon;
    // Points are latitude, longitude pairs: point 1 is floats 2 and 3.
    for (int k = 0; k < count; ++k) polygon.push_back({points[2 * k], points[2 * k + 1]});
    polygons.push_back(std::move(polygon));
  }
  return polygons;
}

bool polygonContains(const GeoPolygon &polygon, double lat, double lon) {
  if (polygon.size() < 3) return false;
  // For a polygon from 170 to 190, longitude -175 is found on the second try, as 185.
  return containsAsIs(polygon, lat, lon) || containsAsIs(polygon, lat, lon + 360) ||
         containsAsIs(polygon, lat, lon - 360);
}

bool chartCovers(PlugInChartBase &chart, double lat, double lon) {
  for (const GeoPolygon &polygon : coveragePolygons(chart))
    if (polygonContains(polygon, lat, lon)) return true;
  return false;
}

}  // namespace kavhost
