#include "patch_region.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart_coverage.h"
#include "chart_in_view.h"

namespace kavhost {
namespace {

using Polygon = std::vector<Point2>;
using Spans = std::vector<std::pair<int, int>>;  // [first, last) columns

// Pieces of a chart-grid edge at most this many view pixels long, where the
// edge comes near the view: a straight line of one grid bends in another.
constexpr double kPieceViewPixels = 24;
constexpr int kMostPieces = 4096;

// A polygon edge that is not level, from a point to the one before it, and
// the rows it crosses: y in [low, high).
struct Edge {
  Point2 a, b;
  double low, high;
};

// The polygon's edges in the order the rows meet them.
std::vector<Edge> edgesByRow(const Polygon &polygon) {
  std::vector<Edge> edges;
  for (size_t k = 0, prev = polygon.size() - 1; k < polygon.size(); prev = k++) {
    const Point2 &a = polygon[k], &b = polygon[prev];
    if (a.y != b.y) edges.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge &e, const Edge &f) { return e.low < f.low; });
  return edges;
}

// The columns of [left, right) in one row whose centres lie inside the
// polygon (even-odd), from the edges crossing the row, into `spans`;
// `crossings` is the caller's buffer.
void rowSpans(const std::vector<const Edge *> &crossing, double y, int left, int right,
              std::vector<double> &crossings, Spans &spans) {
  crossings.clear();
  spans.clear();
  for (const Edge *e : crossing)
    crossings.push_back(e->a.x + (y - e->a.y) * (e->b.x - e->a.x) / (e->b.y - e->a.y));
  std::sort(crossings.begin(), crossings.end());
  for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
    const double from = std::clamp(std::ceil(crossings[k] - 0.5), double(left), double(right));
    const double to = std::clamp(std::ceil(crossings[k + 1] - 0.5), double(left), double(right));
    if (to > from) spans.emplace_back(int(from), int(to));
  }
}

// Rectangles of successive bands merged pairwise: adding them one by one
// would merge the whole region again for each.
wxRegion unionOf(const std::vector<wxRect> &rects, size_t from, size_t to) {
  if (to - from == 1) return wxRegion(rects[from]);
  const size_t middle = from + (to - from) / 2;
  wxRegion region = unionOf(rects, from, middle);
  region.Union(unionOf(rects, middle, to));
  return region;
}

// Rows with the same spans become one band of rectangles.
wxRegion fill(const Polygon &polygon, const wxRect &within) {
  const int left = within.x, right = within.x + within.width;
  const double top = within.y, bottom = within.y + within.height;
  std::vector<wxRect> rects;
  std::vector<double> crossings;
  Spans band, spans;
  int bandTop = 0;
  const auto flush = [&](int end) {
    for (const auto &span : band)
      rects.emplace_back(span.first, bandTop, span.second - span.first, end - bandTop);
  };
  // Rows beyond the polygon's reach have no spans: a small patch of a tall
  // view costs its own rows only.
  double high = bottom, low = top;
  for (const Point2 &p : polygon) high = std::min(high, p.y), low = std::max(low, p.y);
  const int first = int(std::clamp(std::floor(high - 0.5), top, bottom));
  const int last = int(std::clamp(std::ceil(low + 0.5), double(first), bottom));
  bandTop = first;
  // Each row looks only at the edges that cross it.
  const std::vector<Edge> edges = edgesByRow(polygon);
  std::vector<const Edge *> crossing;
  size_t next = 0;
  for (int row = first; row < last; ++row) {
    const double y = row + 0.5;
    for (; next < edges.size() && edges[next].low <= y; ++next) crossing.push_back(&edges[next]);
    crossing.erase(std::remove_if(crossing.begin(), crossing.end(),
                                  [y](const Edge *e) { return e->high <= y; }),
                   crossing.end());
    rowSpans(crossing, y, left, right, crossings, spans);
    if (spans == band) continue;
    flush(row);
    band.swap(spans);
    bandTop = row;
  }
  flush(last);
  return rects.empty() ? wxRegion() : unionOf(rects, 0, rects.size());
}

// Sutherland-Hodgman against one side of a rectangle: keeps the points
// with inside(p), cutting the edges that cross. A concave polygon may
// keep edges along the side, which the even-odd fill ignores.
template <class Inside, class Cut>
Polygon clipSide(const Polygon &polygon, Inside inside, Cut cut) {
  Polygon out;
  for (size_t k = 0; k < polygon.size(); ++k) {
    const Point2 &a = polygon[k], &b = polygon[(k + 1) % polygon.size()];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cut(a, b));
  }
  return out;
}

Polygon clipToRect(Polygon p, double left, double top, double right, double bottom) {
  const auto atX = [](const Point2 &a, const Point2 &b, double x) {
    return Point2{x, a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x)};
  };
  const auto atY = [](const Point2 &a, const Point2 &b, double y) {
    return Point2{a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), y};
  };
  p = clipSide(p, [&](const Point2 &q) { return q.x >= left; },
               [&](const Point2 &a, const Point2 &b) { return atX(a, b, left); });
  p = clipSide(p, [&](const Point2 &q) { return q.x <= right; },
               [&](const Point2 &a, const Point2 &b) { return atX(a, b, right); });
  p = clipSide(p, [&](const Point2 &q) { return q.y >= top; },
               [&](const Point2 &a, const Point2 &b) { return atY(a, b, top); });
  p = clipSide(p, [&](const Point2 &q) { return q.y <= bottom; },
               [&](const Point2 &a, const Point2 &b) { return atY(a, b, bottom); });
  return p;
}

std::vector<GeoPolygon> coverageOrExtent(PlugInChartBase &chart) {
  std::vector<GeoPolygon> polygons = coveragePolygons(chart);
  if (!polygons.empty()) return polygons;
  ExtentPI e;
  if (!chart.GetChartExtent(&e)) return polygons;
  polygons.push_back({{e.NLAT, e.WLON}, {e.NLAT, e.ELON}, {e.SLAT, e.ELON}, {e.SLAT, e.WLON}});
  return polygons;
}

// True when the segment's box, widened by a share of its length for the
// bend, meets the rectangle.
bool nearRect(const Point2 &a, const Point2 &b, const wxRect &r) {
  const double slack = 0.1 * std::hypot(b.x - a.x, b.y - a.y) + 2;
  return std::max(a.x, b.x) + slack >= r.x && std::min(a.x, b.x) - slack <= r.x + r.width &&
         std::max(a.y, b.y) + slack >= r.y && std::min(a.y, b.y) - slack <= r.y + r.height;
}

bool insideRect(const Polygon &polygon, const wxRect &r) {
  return std::all_of(polygon.begin(), polygon.end(), [&r](const Point2 &p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
  });
}

// The chart-grid polygon in view coordinates, its edges cut into pieces
// short in the view where they come near the rectangle.
Polygon intoView(const ChartInView &placed, const Polygon &grid, const wxRect &within) {
  std::vector<Point2> corners;
  std::vector<bool> good;
  for (const Point2 &g : grid) {
    Point2 v{NAN, NAN};
    good.push_back(placed.toView(g.x, g.y, v));
    corners.push_back(v);
  }
  Polygon view;
  for (size_t k = 0; k < grid.size(); ++k) {
    if (!good[k]) continue;
    view.push_back(corners[k]);
    const size_t n = (k + 1) % grid.size();
    if (!good[n] || !nearRect(corners[k], corners[n], within)) continue;
    const double length = std::hypot(corners[n].x - corners[k].x, corners[n].y - corners[k].y);
    const int pieces = int(std::min<double>(kMostPieces, std::ceil(length / kPieceViewPixels)));
    for (int p = 1; p < pieces; ++p) {
      const double t = double(p) / pieces;
      Point2 v;
      if (placed.toView(grid[k].x + t * (grid[n].x - grid[k].x),
                        grid[k].y + t * (grid[n].y - grid[k].y), v))
        view.push_back(v);
    }
  }
  return view;
}

}  // namespace

CoverageRegion coverageWithin(PlugInChartBase &chart, const ViewFrame &frame,
                              const wxRect &within) {
  const ChartInView placed(chart, frame);
  const double rasterWidth = chart.GetSize_X(), rasterHeight = chart.GetSize_Y();
  CoverageRegion covered;
  for (const GeoPolygon &polygon : coverageOrExtent(chart)) {
    Polygon grid;
    for (const GeoPoint &p : polygon) {
      Point2 c{NAN, NAN};
      chart.latlong_to_chartpix(p.lat, p.lon, c.x, c.y);
      if (std::isfinite(c.x) && std::isfinite(c.y)) grid.push_back(c);
    }
    // Pixels of the raster only, however wide the coverage is drawn.
    grid = clipToRect(grid, 0, 0, rasterWidth, rasterHeight);
    if (grid.size() < 3) continue;
    Polygon view = intoView(placed, grid, within);
    if (!insideRect(view, within)) covered.whole = false;
    // A pixel beyond the rectangle on each side keeps the fill's crossings
    // exact.
    view = clipToRect(std::move(view), within.x - 1, within.y - 1, within.x + within.width + 1,
                      within.y + within.height + 1);
    if (view.size() >= 3) covered.region.Union(fill(view, within));
  }
  return covered;
}

wxRegion coverageInView(PlugInChartBase &chart, const ViewFrame &frame, int width, int height) {
  return coverageWithin(chart, frame, wxRect(0, 0, width, height)).region;
}

long long regionPixels(const wxRegion &region) {
  long long pixels = 0;
  for (wxRegionIterator it(region); it; ++it) pixels += (long long)it.GetW() * it.GetH();
  return pixels;
}

}  // namespace kavhost
