#include "patch_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "chart_in_view.h"

namespace kavhost {
namespace {

// A grid lies as the view does when it strays less than this many view
// pixels from a plain move anywhere in the view.
constexpr double kAgreePixels = 1.0;
// View pixels between the points where the turn is computed exactly; in
// between it is interpolated, a small part of a pixel off for any chart.
constexpr int kMeshStep = 32;
// The chart's own view of a turned patch is rounded up to this many pixels
// a side, so that it keeps its size while the view pans.
constexpr int kTurnedSizeStep = 16;

// The chart's grid near the view's centre: chart coordinates of the centre
// and per view pixel right and down.
struct Linear {
  Point2 centre, right, down;
};

bool linearAt(const ChartInView &placed, double width, double height, Linear &l) {
  const double h = std::max(1.0, std::min(width, height) / 4), x = width / 2, y = height / 2;
  Point2 east, west, south, north;
  if (!placed.toChart(x, y, l.centre) || !placed.toChart(x + h, y, east) ||
      !placed.toChart(x - h, y, west) || !placed.toChart(x, y + h, south) ||
      !placed.toChart(x, y - h, north))
    return false;
  l.right = {(east.x - west.x) / (2 * h), (east.y - west.y) / (2 * h)};
  l.down = {(south.x - north.x) / (2 * h), (south.y - north.y) / (2 * h)};
  return true;
}

// Chart pixels between the positions the chart's view may take on its grid
// so that its pan cache serves: one downsampled pixel at a whole factor,
// one chart pixel when zoomed in; 0 where no position is better than another.
int latticeStep(double factor) {
  if (factor < 1) return 1;
  const double whole = std::round(factor);
  return std::fabs(factor - whole) < 1e-5 ? int(whole) : 0;
}

// Whole view pixels around a patch when zoomed in, where a chart pixel is
// several view pixels and the grid's position moves the picture by them.
int zoomedInMargin(double factor) { return factor < 1 ? int(std::ceil(0.5 / factor)) + 1 : 0; }

PlugIn_ViewPort ownViewport(const PlugIn_ViewPort &vp, wxSize size) {
  PlugIn_ViewPort own = vp;
  own.pix_width = size.x;
  own.pix_height = size.y;
  own.rv_rect = wxRect(0, 0, size.x, size.y);
  own.skew = 0;
  own.rotation = 0;
  return own;
}

// Moves the chart's view onto the grid of its last one, when that one had
// the same scale and size: the source rectangle then moves by whole steps.
void keepOnGrid(PlugInChartBase &chart, const ChartOwnView *last, PlugIn_ViewPort &own,
                wxRect &source) {
  const double f = chart.GetRasterScaleFactor();
  const int step = latticeStep(f);
  if (!last || step == 0 || last->vp.view_scale_ppm != own.view_scale_ppm ||
      last->vp.pix_width != own.pix_width || last->vp.pix_height != own.pix_height)
    return;
  double cx = NAN, cy = NAN;
  chart.latlong_to_chartpix(own.clat, own.clon, cx, cy);
  const double wantX = cx - own.pix_width * f / 2, wantY = cy - own.pix_height * f / 2;
  const double sx = last->source.x + step * std::round((wantX - last->source.x) / step);
  const double sy = last->source.y + step * std::round((wantY - last->source.y) / step);
  PlugIn_ViewPort moved = own;
  chart.chartpix_to_latlong(sx + own.pix_width * f / 2, sy + own.pix_height * f / 2, &moved.clat,
                            &moved.clon);
  if (!std::isfinite(moved.clat) || !std::isfinite(moved.clon)) return;
  wxRect r;
  chart.ComputeSourceRectangle(moved, &r);
  if (r.x == int(sx) && r.y == int(sy) && r.width == source.width && r.height == source.height) {
    own = moved;
    source = r;
    return;
  }
  chart.ComputeSourceRectangle(own, &source);
}

const wxBitmap *render(PlugInChartBase &chart, const PlugIn_ViewPort &own, const wxRegion &region) {
  const wxBitmap &drawn = chart.RenderRegionView(own, region);
  return drawn.IsOk() && drawn.GetWidth() >= own.pix_width && drawn.GetHeight() >= own.pix_height
             ? &drawn
             : nullptr;
}

// The patch's rectangles within `within`, and their rows [first, end) of
// the box, one band at a time on the threads when there are any.
std::vector<wxRect> patchRects(const wxRegion &patch, const wxRect &within) {
  std::vector<wxRect> rects;
  for (wxRegionIterator it(patch); it; ++it) {
    const wxRect r = it.GetRect().Intersect(within);
    if (!r.IsEmpty()) rects.push_back(r);
  }
  return rects;
}

template <class Row>
void eachRow(const std::vector<wxRect> &rects, BandThreads *threads, const Row &row) {
  if (rects.empty()) return;
  wxRect box = rects.front();
  for (const wxRect &r : rects) box.Union(r);
  const auto band = [&](int first, int end) {
    for (const wxRect &r : rects)
      for (int y = std::max(r.y, box.y + first); y < std::min(r.y + r.height, box.y + end); ++y)
        row(r, y);
  };
  if (threads)
    threads->run(box.height, band);
  else
    band(0, box.height);
}

bool copyMoved(const wxBitmap &drawn, const wxRegion &patch, int tx, int ty, BitmapRows &to,
               BandThreads *threads) {
  wxBitmap shared(drawn);
  BitmapRows from(shared);
  if (!from.ok() || from.bytesPerPixel() != to.bytesPerPixel()) return false;
  const size_t bpp = size_t(to.bytesPerPixel());
  const wxRect within =
      wxRect(wxPoint(-tx, -ty), from.size()).Intersect(wxRect(wxPoint(0, 0), to.size()));
  eachRow(patchRects(patch, within), threads, [&](const wxRect &r, int y) {
    std::memcpy(to.pixel(r.x, y), from.pixel(r.x + tx, y + ty), size_t(r.width) * bpp);
  });
  return true;
}

// Picture coordinates of view points on a mesh over a box of the view:
// exact at the nodes, linear between them. Where the chart's grid is a
// plane turn of the view's (a Mercator chart), four corners are the mesh.
struct Mesh {
  double x0 = 0, y0 = 0;        // the first node, at a pixel's centre
  double stepX = 1, stepY = 1;  // view pixels between nodes
  int cols = 2, rows = 2;
  std::vector<Point2> nodes;  // row by row

  Point2 at(int c, int r) const { return nodes[size_t(r) * size_t(cols) + size_t(c)]; }
};

// A mapping this near a plane one at the box's middles needs no finer mesh.
constexpr double kPlanePixels = 0.05;

Point2 lerp(const Point2 &a, const Point2 &b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Mesh meshOver(const ChartInView &placed, const Linear &l, const wxRect &box, double width,
              double height, const wxRect &source, double f) {
  const auto picture = [&](double x, double y) {
    Point2 p;
    // Off the earth the grid goes on as it lies at the centre.
    if (!placed.toChart(x, y, p)) {
      const double dx = x - width / 2, dy = y - height / 2;
      p = {l.centre.x + dx * l.right.x + dy * l.down.x,
           l.centre.y + dx * l.right.y + dy * l.down.y};
    }
    return Point2{(p.x - source.x) / f, (p.y - source.y) / f};
  };
  Mesh m;
  m.x0 = box.x + 0.5;
  m.y0 = box.y + 0.5;
  m.stepX = std::max(1, box.width - 1);
  m.stepY = std::max(1, box.height - 1);
  m.nodes = {picture(m.x0, m.y0), picture(m.x0 + m.stepX, m.y0), picture(m.x0, m.y0 + m.stepY),
             picture(m.x0 + m.stepX, m.y0 + m.stepY)};
  bool plane = true;
  for (const Point2 &t : {Point2{0.5, 0.5}, Point2{0.5, 0}, Point2{0, 0.5}, Point2{1, 0.5},
                          Point2{0.5, 1}}) {
    const Point2 exact = picture(m.x0 + t.x * m.stepX, m.y0 + t.y * m.stepY);
    const Point2 guess = lerp(lerp(m.at(0, 0), m.at(1, 0), t.x), lerp(m.at(0, 1), m.at(1, 1), t.x), t.y);
    plane = plane && std::hypot(exact.x - guess.x, exact.y - guess.y) <= kPlanePixels;
  }
  if (plane) return m;
  m.cols = std::max(2, int(std::ceil((box.width - 1) / double(kMeshStep))) + 1);
  m.rows = std::max(2, int(std::ceil((box.height - 1) / double(kMeshStep))) + 1);
  m.stepX = m.stepY = kMeshStep;
  m.nodes.clear();
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.cols; ++c) m.nodes.push_back(picture(m.x0 + c * m.stepX, m.y0 + r * m.stepY));
  return m;
}

// The picture pixels the mesh reaches, a pixel more on each side.
wxRect meshBounds(const Mesh &m, wxSize picture) {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const Point2 &p : m.nodes) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  const wxRect all(wxPoint(0, 0), picture);
  if (!(left <= right && top <= bottom)) return all;
  const auto clampTo = [](double v, int hi) { return int(std::clamp(v, 0.0, double(hi))); };
  const int x0 = clampTo(std::floor(left) - 1, picture.x), x1 = clampTo(std::ceil(right) + 1, picture.x);
  const int y0 = clampTo(std::floor(top) - 1, picture.y), y1 = clampTo(std::ceil(bottom) + 1, picture.y);
  return wxRect(x0, y0, x1 - x0, y1 - y0);
}

// The steps k of 0..n-1 at which p + k d lies in [0, limit).
void within(double p, double d, int n, double limit, int &lo, int &hi) {
  if (d == 0) {
    if (!(p >= 0 && p < limit)) hi = lo;
    return;
  }
  // Either end a step wider: the loop clamps, so rounding here cannot
  // reach outside the picture, only keep or drop a pixel at its edge.
  double first = (0 - p) / d, last = (limit - p) / d;
  if (d < 0) std::swap(first, last);
  lo = std::max(lo, int(std::clamp(std::ceil(first), 0.0, double(n))));
  hi = std::min(hi, int(std::clamp(std::ceil(last), 0.0, double(n))));
}

// `n` view pixels from picture point (px, py) on by (sx, sy) each, in
// sixteen bits of fraction.
struct Stretch {
  long long px, py, sx, sy;
  int n, maxX, maxY;
};

// `bytes` a pixel, a constant for the compiler where BPP is not 0: a call
// or a loop to copy a pixel's few bytes would cost more than they do. A stretch
// along one picture row, as every stretch of an unturned patch is, takes
// its row once.
template <int BPP>
void copyStretchOf(const BitmapRows &from, Stretch s, unsigned char *o, int bytes) {
  const size_t b = BPP ? size_t(BPP) : size_t(bytes);
  if (s.sy == 0) {
    const unsigned char *row = from.row(std::clamp(int(s.py >> 16), 0, s.maxY));
    for (int k = 0; k < s.n; ++k, s.px += s.sx, o += b)
      std::memcpy(o, row + size_t(std::clamp(int(s.px >> 16), 0, s.maxX)) * b, b);
    return;
  }
  for (int k = 0; k < s.n; ++k, s.px += s.sx, s.py += s.sy, o += b) {
    const int ix = std::clamp(int(s.px >> 16), 0, s.maxX);
    std::memcpy(o, from.row(std::clamp(int(s.py >> 16), 0, s.maxY)) + size_t(ix) * b, b);
  }
}

// n view pixels from `out` take the picture pixels under start + k (dx, dy),
// those that fall on the picture and whose k lies in [k0, k1): the same
// pixels whatever the window, as the steps are whole numbers.
void copyStretch(const BitmapRows &from, Point2 start, double dx, double dy, int n, double w,
                 double h, unsigned char *out, int bpp, int k0, int k1) {
  int lo = 0, hi = n;
  within(start.x, dx, n, w, lo, hi);
  within(start.y, dy, n, h, lo, hi);
  const int first = std::max(lo, k0), end = std::min(hi, k1);
  if (end <= first) return;
  // Sixteen bits of fraction: a stretch is at most a mesh step of a view
  // long, far too short for the steps to add up to a pixel's error.
  constexpr double kOne = 65536;
  const long long sx = std::llround(dx * kOne), sy = std::llround(dy * kOne);
  const Stretch s{std::llround((start.x + lo * dx) * kOne) + (first - lo) * sx,
                  std::llround((start.y + lo * dy) * kOne) + (first - lo) * sy,
                  sx,
                  sy,
                  end - first,
                  int(w) - 1,
                  int(h) - 1};
  unsigned char *o = out + size_t(first) * size_t(bpp);
  if (bpp == 4) return copyStretchOf<4>(from, s, o, bpp);
  copyStretchOf<0>(from, s, o, bpp);
}

// View columns of a tile of a turned patch: a band's rows are copied a tile
// at a time, so that the picture pixels they read, a turned tile of them,
// stay in the caches.
constexpr int kTileColumns = 128;

// Each view pixel of the patch takes the picture pixel under its centre,
// stepping along each row's stretch between two nodes.
bool copyTurned(const wxBitmap &drawn, const wxRegion &patch, const Mesh &m, BitmapRows &to,
                BandThreads *threads) {
  wxBitmap shared(drawn);
  BitmapRows from(shared);
  if (!from.ok() || from.bytesPerPixel() != to.bytesPerPixel()) return false;
  const int bpp = to.bytesPerPixel();
  const double w = from.size().x, h = from.size().y;
  // Row y of rectangle r, its pixels in columns [xa, xb).
  const auto turnRow = [&](const wxRect &r, int y, int xa, int xb) {
    const double fy = (y + 0.5 - m.y0) / m.stepY;
    const int ry = std::clamp(int(std::floor(fy)), 0, m.rows - 2);
    for (int x = r.x; x < r.x + r.width && x < xb;) {
      const double fx = (x + 0.5 - m.x0) / m.stepX;
      const int c = std::clamp(int(std::floor(fx)), 0, m.cols - 2);
      const int end = c == m.cols - 2
                          ? r.x + r.width
                          : std::min(r.x + r.width, int(std::ceil(m.x0 + (c + 1) * m.stepX - 0.5)));
      // At least one pixel, so that a stretch rounded to nothing moves on.
      const int n = std::max(end, x + 1) - x;
      if (x + n > xa) {
        const Point2 a = lerp(m.at(c, ry), m.at(c, ry + 1), fy - ry);
        const Point2 b = lerp(m.at(c + 1, ry), m.at(c + 1, ry + 1), fy - ry);
        const double dx = (b.x - a.x) / m.stepX, dy = (b.y - a.y) / m.stepX;
        const Point2 start{a.x + (fx - c) * (b.x - a.x), a.y + (fx - c) * (b.y - a.y)};
        copyStretch(from, start, dx, dy, n, w, h, to.pixel(x, y), bpp, xa - x, xb - x);
      }
      x += n;
    }
  };
  const std::vector<wxRect> rects = patchRects(patch, wxRect(wxPoint(0, 0), to.size()));
  if (rects.empty()) return true;
  wxRect box = rects.front();
  for (const wxRect &r : rects) box.Union(r);
  const auto band = [&](int first, int end) {
    for (int xa = box.x; xa <= box.GetRight(); xa += kTileColumns)
      for (const wxRect &r : rects)
        for (int y = std::max(r.y, box.y + first); y < std::min(r.y + r.height, box.y + end); ++y)
          turnRow(r, y, xa, xa + kTileColumns);
  };
  if (threads)
    threads->run(box.height, band);
  else
    band(0, box.height);
  return true;
}

}  // namespace

bool drawPatch(PlugInChartBase &chart, const PlugIn_ViewPort &vp, const ViewFrame &frame,
               const wxRegion &patch, const ChartOwnView *last, ChartOwnView &drawn,
               BitmapRows &to, BandThreads *threads) {
  const ChartInView placed(chart, frame);
  const double width = vp.pix_width, height = vp.pix_height;
  Linear l;
  if (!linearAt(placed, width, height, l)) return false;
  PlugIn_ViewPort own = ownViewport(vp, wxSize(vp.pix_width, vp.pix_height));
  wxRect source;
  chart.ComputeSourceRectangle(own, &source);
  const double f = chart.GetRasterScaleFactor();
  if (!(f > 0)) return false;
  // How far the chart's grid strays from a plain move of the view, at the
  // view's corners, in view pixels.
  const double strayX = (std::fabs(l.right.x - f) * width + std::fabs(l.down.x) * height) / 2 / f;
  const double strayY = (std::fabs(l.right.y) * width + std::fabs(l.down.y - f) * height) / 2 / f;
  const bool aligned = std::max(strayX, strayY) <= kAgreePixels;
  const int margin = zoomedInMargin(f);
  wxSize size;
  if (aligned) {
    size = wxSize(vp.pix_width + 2 * margin, vp.pix_height + 2 * margin);
  } else {
    // The turned view's box in the chart's own view pixels.
    const double halfX = (std::fabs(l.right.x) * width + std::fabs(l.down.x) * height) / 2 / f;
    const double halfY = (std::fabs(l.right.y) * width + std::fabs(l.down.y) * height) / 2 / f;
    const auto side = [margin](double half) {
      return kTurnedSizeStep * int(std::ceil((2 * half + 2 * margin + 4) / kTurnedSizeStep));
    };
    size = wxSize(side(halfX), side(halfY));
  }
  if (size.x != vp.pix_width || size.y != vp.pix_height) {
    own = ownViewport(vp, size);
    chart.ComputeSourceRectangle(own, &source);
  }
  keepOnGrid(chart, last, own, source);
  const double fx = chart.GetRasterScaleFactor();
  drawn = {own, source};
  if (aligned) {
    // The view's centre lies at this picture point; the whole pixels
    // between move the patch.
    const int tx = int(std::lround((l.centre.x - source.x) / fx - width / 2));
    const int ty = int(std::lround((l.centre.y - source.y) / fx - height / 2));
    wxRegion region(patch);
    region.Offset(tx, ty);
    const wxBitmap *picture = render(chart, own, region);
    return picture && copyMoved(*picture, patch, tx, ty, to, threads);
  }
  const Mesh mesh = meshOver(placed, l, patch.GetBox(), width, height, source, fx);
  const wxRegion region(meshBounds(mesh, size));
  const wxBitmap *picture = render(chart, own, region);
  return picture && copyTurned(*picture, patch, mesh, to, threads);
}

}  // namespace kavhost
