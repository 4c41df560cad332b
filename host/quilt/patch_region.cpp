/*
 * Works out which view pixels a chart covers. Each coverage polygon is converted to chart pixels,
 * then to view pixels, and scanned row by row into rectangles; the union is cut to the chart's
 * valid raster. A chart without coverage tables is taken by its extent.
 */
#include "patch_region.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart_coverage.h"

namespace kavhost {
namespace {

struct ViewPoint {
  double x, y;
};
using Spans = std::vector<std::pair<int, int>>;  // [first, last) columns

// The columns of one row whose centres lie inside the polygon (even-odd).
Spans rowSpans(const std::vector<ViewPoint> &polygon, double y, int width) {
  std::vector<double> crossings;
  for (size_t k = 0, prev = polygon.size() - 1; k < polygon.size(); prev = k++) {
    const ViewPoint &a = polygon[k], &b = polygon[prev];
    // Half-open test: a corner lying exactly on the row is counted consistently, so crossings come
    // in pairs. Level edges are skipped here, which keeps the division below from being by zero.
    if ((a.y > y) == (b.y > y)) continue;
    crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
  }
  std::sort(crossings.begin(), crossings.end());
  Spans spans;
  for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
    // Crossings at 2.3 and 5.5 give columns 2 to 4, whose centres are 2.5, 3.5 and 4.5. Clamping
    // comes before the conversion to int, as corners may lie far off the view.
    const double from = std::clamp(std::ceil(crossings[k] - 0.5), 0.0, double(width));
    const double to = std::clamp(std::ceil(crossings[k + 1] - 0.5), 0.0, double(width));
    if (to > from) spans.emplace_back(int(from), int(to));
  }
  return spans;
}

// Rows with the same spans become one band of rectangles.
wxRegion fill(const std::vector<ViewPoint> &polygon, int width, int height) {
  wxRegion region;
  Spans band;
  int bandTop = 0;
  const auto flush = [&](int bottom) {
    for (const auto &span : band)
      region.Union(span.first, bandTop, span.second - span.first, bottom - bandTop);
  };
  for (int row = 0; row < height; ++row) {
    Spans spans = rowSpans(polygon, row + 0.5, width);
    // Equal rows only lengthen the band: the same spans in rows 10 to 19 become rectangles 10
    // high, added when row 20 differs.
    if (spans == band) continue;
    flush(row);
    band = std::move(spans);
    bandTop = row;
  }
  flush(height);
  return region;
}

std::vector<GeoPolygon> coverageOrExtent(PlugInChartBase &chart) {
  std::vector<GeoPolygon> polygons = coveragePolygons(chart);
  if (!polygons.empty()) return polygons;
  ExtentPI e;
  if (!chart.GetChartExtent(&e)) return polygons;
  polygons.push_back({{e.NLAT, e.WLON}, {e.NLAT, e.ELON}, {e.SLAT, e.ELON}, {e.SLAT, e.WLON}});
  return polygons;
}

}  // namespace

wxRegion coverageInView(PlugInChartBase &chart, const PlugIn_ViewPort &vp) {
  wxRect source;
  chart.ComputeSourceRectangle(vp, &source);
  const double f = chart.GetRasterScaleFactor();
  wxRegion covered;
  // Written this way round so that a factor that is not a number is refused too.
  if (!(f > 0)) return covered;
  for (const GeoPolygon &polygon : coverageOrExtent(chart)) {
    std::vector<ViewPoint> points;
    for (const GeoPoint &p : polygon) {
      double px = 0, py = 0;
      chart.latlong_to_chartpix(p.lat, p.lon, px, py);
      if (!std::isfinite(px) || !std::isfinite(py)) continue;
      points.push_back({(px - source.x) / f, (py - source.y) / f});
    }
    if (points.size() >= 3) covered.Union(fill(points, vp.pix_width, vp.pix_height));
  }
  // Pixels of the raster only, however wide the coverage is drawn.
  wxRegion raster;
  chart.GetValidCanvasRegion(vp, &raster);
  covered.Intersect(raster);
  return covered;
}

long long regionPixels(const wxRegion &region) {
  long long pixels = 0;
  for (wxRegionIterator it(region); it; ++it) pixels += (long long)it.GetW() * it.GetH();
  return pixels;
}

}  // namespace kavhost
