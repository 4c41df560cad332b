#include "scaled_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "chart_rounding.h"
#include "pixel_fill.h"

using chart_rounding::roundHalfAway;
using chart_rounding::truncToInt;

namespace {

struct Target {
  unsigned char *out;
  int stride;
  unsigned char *pixel(int i, int j) const { return out + (size_t(i) * size_t(stride) + size_t(j)) * 3; }
};

// The destination rectangle limited to the buffer's columns and to rows >= 0.
wxRect clipToStride(const wxRect &dest, int stride) {
  const int x0 = std::max(dest.x, 0), y0 = std::max(dest.y, 0);
  const int x1 = std::min<int64_t>(int64_t(dest.x) + dest.width, stride);
  const int y1 = int(std::max<int64_t>(int64_t(dest.y) + dest.height, y0));
  return wxRect(x0, y0, std::max(x1 - x0, 0), y1 - y0);
}

// Per-channel average of the n x n block at `block`, rows `rowPixels` apart.
void averageBlock(const unsigned char *block, int n, int rowPixels, unsigned char *dst) {
  unsigned sum[3] = {0, 0, 0};
  for (int r = 0; r < n; ++r) {
    const unsigned char *p = block + size_t(r) * size_t(rowPixels) * 3;
    for (int c = 0; c < n; ++c, p += 3) {
      sum[0] += p[0];
      sum[1] += p[1];
      sum[2] += p[2];
    }
  }
  const unsigned cells = unsigned(n) * unsigned(n);
  for (int k = 0; k < 3; ++k) dst[k] = static_cast<unsigned char>(sum[k] / cells);
}

// The chart columns, relative to S.x, that the smooth blocks of destination
// columns [j0, j1) cover. A window that would pass S's right edge becomes S's
// full width, where the last blocks run on into the next scratch row.
struct Window {
  int first;
  int width;
};

Window smoothWindow(const wxRect &S, int j0, int j1, double factor, int n) {
  const int first = std::max(truncToInt(j0 * factor), 0);
  const int64_t end = int64_t(std::max(truncToInt((j1 - 1) * factor), 0)) + n;
  if (end > S.width || first >= end) return Window{0, S.width};
  return Window{first, int(end - first)};
}

// Each view pixel is the average of an n x n block of chart pixels. Only
// the destination's columns are made and only the chart columns their
// blocks cover are read, so that the strip of a sideways pan costs no more
// than its own pixels.
void renderSmooth(ChartRaster &raster, const Target &t, const wxRect &S, const wxRect &E,
                  double factor, int destWidth) {
  const int tf = truncToInt(factor);
  const int n = std::max(tf, 2);
  const int j0 = E.x, j1 = std::min(E.x + E.width, std::min(destWidth, t.stride));
  if (j0 >= j1) return;
  const Window win = smoothWindow(S, j0, j1, factor, n);
  // Twice the rows read, so that the block of the last column may run past a row end.
  const size_t scratchPixels = 2 * size_t(n) * size_t(win.width);
  std::vector<unsigned char> scratch(scratchPixels * 3, 0);
  const int64_t inside = int64_t(raster.width()) - S.x;
  for (int i = E.y; i < E.y + E.height; ++i) {
    raster.GetChartBitsNoLock(
        wxRect(S.x + win.first, S.y + truncToInt(i * factor), win.width, n), scratch.data(), 1);
    for (int j = j0; j < j1; ++j) {
      unsigned char *dst = t.pixel(i, j);
      const size_t c0 = size_t(std::max(truncToInt(j * factor), 0) - win.first);
      const size_t last = size_t(n - 1) * size_t(win.width) + c0 + size_t(n - 1);
      if (int64_t(j) * tf < inside && last < scratchPixels)
        averageBlock(scratch.data() + c0 * 3, n, win.width, dst);
      else
        fillBlack(dst, 1);
    }
  }
}

// Nearest chart pixel in fixed point: 16 fractional bits, 8 for sources
// wider than 32767 pixels.
void renderSubsample(ChartRaster &raster, const Target &t, const wxRect &S, const wxRect &E,
                     int destWidth, int destHeight) {
  const int p = S.width <= 32767 ? 16 : 8;
  const int64_t one = int64_t(1) << p;
  const int64_t xStep = int64_t(S.width) * one / destWidth;
  const int64_t yStep = int64_t(S.height) * one / destHeight;
  const int W = raster.width();
  const int64_t end = int64_t(W) * one;
  if (E.width <= 0) return;
  // Only the chart columns the destination's columns fall on are decoded.
  const int64_t gFirst = int64_t(S.x) * one + int64_t(E.x) * xStep;
  const int64_t gLast = gFirst + int64_t(E.width - 1) * xStep;
  const int lo = int(std::clamp<int64_t>(gFirst >> p, 0, W));
  const int hi = int(std::clamp<int64_t>((gLast >> p) + 1, lo, W));
  std::vector<unsigned char> scratch(2 * size_t(hi - lo) * 3 + 3, 0);
  for (int i = E.y; i < E.y + E.height; ++i) {
    const int row = int((i * yStep) >> p) + S.y;
    raster.GetChartBitsNoLock(wxRect(lo, row, hi - lo, 1), scratch.data(), 1);
    int64_t g = gFirst;
    for (int j = E.x; j < E.x + E.width; ++j, g += xStep) {
      unsigned char *dst = t.pixel(i, j);
      if (g < 0 || g >= end)
        fillBlack(dst, 1);
      else
        std::memcpy(dst, scratch.data() + size_t((g >> p) - lo) * 3, 3);
    }
  }
}

// Pixel replication, stepping by the chart's rounded factor; the scratch
// is never read beyond its last row and column.
bool renderMagnified(ChartRaster &raster, const Target &t, const wxRect &S, const wxRect &E,
                     double r) {
  if (!(r > 0) || !std::isfinite(r) || S.width <= 0 || S.height <= 0) return false;
  std::vector<unsigned char> scratch(size_t(S.width) * size_t(S.height) * 3, 0);
  raster.GetChartBitsNoLock(S, scratch.data(), 1);
  for (int i = E.y; i < E.y + E.height; ++i) {
    const int si = std::clamp(truncToInt(i * r), 0, S.height - 1);
    const unsigned char *srcRow = scratch.data() + size_t(si) * size_t(S.width) * 3;
    for (int j = E.x; j < E.x + E.width; ++j) {
      const int sj = std::clamp(truncToInt(j * r), 0, S.width - 1);
      std::memcpy(t.pixel(i, j), srcRow + size_t(sj) * 3, 3);
    }
  }
  return true;
}

}  // namespace

bool RenderScaledRect(ChartRaster &raster, unsigned char *out, const wxRect &source,
                      const wxRect &dest, int stride, double factor, int scaleType,
                      double rasterScaleFactor) {
  if (!out || stride <= 0 || !(factor > 0) || !std::isfinite(factor)) return false;
  const int destWidth = roundHalfAway(source.width / factor);
  const int destHeight = roundHalfAway(source.height / factor);
  if (destWidth <= 0 || destHeight <= 0) return false;
  const Target target{out, stride};
  const wxRect E = clipToStride(dest, stride);
  if (factor <= 1) return renderMagnified(raster, target, source, E, rasterScaleFactor);
  if (scaleType == SCALE_SMOOTH)
    renderSmooth(raster, target, source, E, factor, destWidth);
  else if (scaleType == SCALE_SUBSAMPLE)
    renderSubsample(raster, target, source, E, destWidth, destHeight);
  return true;
}
