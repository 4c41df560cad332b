// The rectangle reader: rows of the chart stacked into a block of pixels,
// black wherever the rectangle lies outside the chart.
#include <algorithm>

#include "chart_raster.h"
#include "pixel_fill.h"

// One row of the rectangle, w pixels at dst, padded on either side; false
// when the chart's part of it cannot be read and is left as it was.
bool ChartRaster::readRowInto(unsigned char *dst, int row, const wxRect &source, int subSample) {
  const int64_t x = source.x, w = source.width, W = m_width;
  if (row < 0 || row >= m_height || x + w < 0 || x > W) {
    fillBlack(dst, int(w));
    return true;
  }
  if (x >= 0) {
    const int64_t end = std::min(x + w, W);
    fillBlack(dst + (end - x) * 3, int(x + w - end));
    return GetRowPixels(dst, row, int(x), int(end));
  }
  const int64_t pad = (-x / subSample) * subSample;
  const int64_t count = std::min(x + w, W);
  fillBlack(dst, int(pad));
  fillBlack(dst + (pad + count) * 3, int(w - pad - count));
  return GetRowPixels(dst + pad * 3, row, 0, int(count));
}

bool ChartRaster::GetChartRow(const wxRect &source, unsigned char *pixels) {
  return source.width <= 0 || !pixels || readRowInto(pixels, source.y, source, 1);
}

bool ChartRaster::GetChartBitsNoLock(const wxRect &source, unsigned char *pixels, int subSample) {
  if (source.height <= 0 || source.width <= 0 || !pixels) return true;
  subSample = std::max(subSample, 1);
  const Reading reading(*this);
  const size_t step = size_t(source.width) * size_t(subSample) * 3;
  const int64_t end = int64_t(source.y) + source.height;
  unsigned char *dst = pixels;
  for (int64_t row = source.y; row < end; row += subSample, dst += step)
    readRowInto(dst, int(row), source, subSample);
  return true;
}
