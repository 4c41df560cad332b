#include "scaled_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "chart_rounding.h"
#include "pixel_fill.h"
#include "row_sample.h"
#include "scaled_render_parts.h"

using chart_rounding::roundHalfAway;
using chart_rounding::truncToInt;

namespace {

// The destination rectangle limited to the buffer's columns and to rows >= 0.
wxRect clipToStride(const wxRect &dest, int stride) {
  const int x0 = std::max(dest.x, 0), y0 = std::max(dest.y, 0);
  const int x1 = std::min<int64_t>(int64_t(dest.x) + dest.width, stride);
  const int y1 = int(std::max<int64_t>(int64_t(dest.y) + dest.height, y0));
  return wxRect(x0, y0, std::max(x1 - x0, 0), y1 - y0);
}

// The destination columns [first, end) of a subsampled band whose fixed
// point position g lies on the chart, 0 <= g < W << p; the others are black.
void columnsOnChart(int64_t gFirst, int64_t xStep, int64_t end, int columns, int &first,
                    int &last) {
  auto firstAtOrAbove = [&](int64_t g) {
    if (gFirst >= g) return int64_t(0);
    return std::min<int64_t>(columns, (g - gFirst + xStep - 1) / xStep);
  };
  first = int(firstAtOrAbove(0));
  last = int(std::max<int64_t>(first, firstAtOrAbove(end)));
}

// Nearest chart pixel in fixed point: 16 fractional bits, 8 for sources
// wider than 32767 pixels. Only the runs up to the last column taken are
// decoded, and only the pixels taken are written; a chart row that cannot
// be read is black.
void renderSubsample(ChartRaster &raster, const ScaleTarget &t, const wxRect &S, const wxRect &E,
                     int destWidth, int destHeight) {
  const int p = S.width <= 32767 ? 16 : 8;
  const int64_t one = int64_t(1) << p;
  const int64_t xStep = int64_t(S.width) * one / destWidth;
  const int64_t yStep = int64_t(S.height) * one / destHeight;
  const int W = raster.width();
  const int64_t end = int64_t(W) * one;
  if (E.width <= 0 || xStep <= 0) return;
  const int64_t gFirst = int64_t(S.x) * one + int64_t(E.x) * xStep;
  int first = 0, last = 0;
  columnsOnChart(gFirst, xStep, end, E.width, first, last);
  const int bytes = t.bytes;
  if (first == last) {
    for (int i = E.y; i < E.y + E.height; ++i) fillBlack(t.pixel(i, E.x), E.width, bytes);
    return;
  }
  const ColumnSamples columns(gFirst + first * xStep, xStep, p, last - first);
  std::vector<uint8_t> indices(size_t(last - first) + 8);
  for (int i = E.y; i < E.y + E.height; ++i) {
    unsigned char *dst = t.pixel(i, E.x);
    const int64_t row = ((int64_t(i) * yStep) >> p) + S.y;
    if (row < 0 || row >= raster.height() ||
        !raster.sampleRow(int(row), columns, indices.data())) {
      fillBlack(dst, E.width, bytes);
      continue;
    }
    fillBlack(dst, first, bytes);
    unsigned char *column = dst + size_t(first) * bytes;
    for (int k = 0; k < last - first; ++k, column += bytes)
      putPixel(column, bytes, raster.colourOf(indices[size_t(k)]));
    fillBlack(column, E.width - last, bytes);
  }
}

// Pixel replication, stepping by the chart's rounded factor; the source is
// never read beyond S's last row and column. Each chart row is decoded once
// for the destination rows that show it, and only across the columns they
// show; a row that cannot be read is black.
bool renderMagnified(ChartRaster &raster, const ScaleTarget &t, const wxRect &S, const wxRect &E,
                     double r) {
  if (!(r > 0) || !std::isfinite(r) || S.width <= 0 || S.height <= 0) return false;
  if (E.width <= 0 || E.height <= 0) return true;
  auto rowOf = [&](int i) { return std::clamp(truncToInt(i * r), 0, S.height - 1); };
  auto columnOf = [&](int j) { return std::clamp(truncToInt(j * r), 0, S.width - 1); };
  const int left = columnOf(E.x);
  const int columns = columnOf(E.x + E.width - 1) - left + 1;
  std::vector<int> column(size_t(E.width));
  bool straight = columns == E.width;
  for (int j = E.x; j < E.x + E.width; ++j) {
    column[size_t(j - E.x)] = columnOf(j) - left;
    straight = straight && column[size_t(j - E.x)] == j - E.x;
  }
  // Rows are decoded as R, G, B bytes: straight into packed rows, else into
  // scratch from which each column takes its pixel.
  straight = straight && t.bytes == kRgbPixelBytes;
  std::vector<unsigned char> scratch(straight ? 0 : size_t(columns) * kRgbPixelBytes);
  const size_t rowBytes = size_t(E.width) * size_t(t.bytes);
  int previous = -1;
  for (int i = E.y; i < E.y + E.height; ++i) {
    unsigned char *dst = t.pixel(i, E.x);
    const int si = rowOf(i);
    if (si == previous) {
      std::memcpy(dst, t.pixel(i - 1, E.x), rowBytes);
      continue;
    }
    previous = si;
    unsigned char *decoded = straight ? dst : scratch.data();
    const wxRect source(S.x + left, S.y + si, columns, 1);
    if (!raster.GetChartRow(source, decoded)) fillBlack(decoded, columns);
    if (straight) continue;
    for (size_t k = 0; k < column.size(); ++k) {
      const unsigned char *rgb = scratch.data() + size_t(column[k]) * kRgbPixelBytes;
      putRgb(dst + k * size_t(t.bytes), t.bytes, rgb[0], rgb[1], rgb[2]);
    }
  }
  return true;
}

// The chart rows a band of smooth averages or of magnification reads lie
// side by side: they are read together first. Subsampled rows lie apart.
void fetchBandRows(ChartRaster &raster, const wxRect &S, const wxRect &E, double factor,
                   int scaleType, double r) {
  if (E.height <= 0) return;
  const int last = E.y + E.height - 1;
  if (factor <= 1) {
    if (!(r > 0) || !std::isfinite(r) || S.height <= 0) return;
    auto rowOf = [&](int i) { return std::clamp(truncToInt(i * r), 0, S.height - 1); };
    raster.fetchRows(S.y + rowOf(E.y), S.y + rowOf(last) + 1);
  } else if (scaleType == SCALE_SMOOTH) {
    const int n = std::max(truncToInt(factor), 2);
    raster.fetchRows(S.y + truncToInt(E.y * factor), S.y + truncToInt(last * factor) + n);
  }
}

}  // namespace

bool RenderScaledRect(ChartRaster &raster, unsigned char *out, const wxRect &source,
                      const wxRect &dest, int stride, double factor, int scaleType,
                      double rasterScaleFactor, size_t pitch, int pixelBytes) {
  if (!out || stride <= 0 || !(factor > 0) || !std::isfinite(factor)) return false;
  if (pixelBytes != kRgbPixelBytes && pixelBytes != kSurfacePixelBytes) return false;
  const int destWidth = roundHalfAway(source.width / factor);
  const int destHeight = roundHalfAway(source.height / factor);
  if (destWidth <= 0 || destHeight <= 0) return false;
  const ScaleTarget target{out, stride, pitch ? pitch : size_t(stride) * size_t(pixelBytes),
                           pixelBytes};
  const wxRect E = clipToStride(dest, stride);
  const ChartRaster::Reading reading(raster);
  // Scratch memory that cannot be had renders nothing.
  try {
    fetchBandRows(raster, source, E, factor, scaleType, rasterScaleFactor);
    if (factor <= 1) return renderMagnified(raster, target, source, E, rasterScaleFactor);
    if (scaleType == SCALE_SMOOTH)
      renderSmooth(raster, target, source, E, factor, destWidth);
    else if (scaleType == SCALE_SUBSAMPLE)
      renderSubsample(raster, target, source, E, destWidth, destHeight);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}
