// Drawing on the plug-in's render threads: the scaler gets one band of
// destination rows at a time, the rectangle reader one band of chart rows.
// Every row is made exactly as one thread alone makes it, so the pixels do
// not depend on the number of threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#include "chart_engine.h"
#include "chart_raster.h"
#include "chart_xtr1.h"
#include "pixel_cache.h"
#include "pixel_fill.h"
#include "render_bands.h"
#include "render_pool.h"
#include "scaled_render.h"

namespace {

// A band should carry at least this many pixels' worth of work (about half
// a millisecond): a smaller one costs more to hand to a thread than to do,
// and on a busy machine a thread that took a band may wait its turn.
constexpr int64_t kBandPixels = 65536;
// Bands per thread: rows differ in cost, so a few more bands than threads
// keep every thread busy to the end.
constexpr int kBandsPerThread = 4;

// Finding or reading a chart row costs about as much as drawing this many
// pixels, and decoding its runs about a drawn pixel per stored byte; a black
// pixel off the chart costs what its memset costs, a thirty-second of one.
constexpr int64_t kRowReadPixels = 256;
constexpr int64_t kBlackPerDrawn = 32;

// What one chart row read for `columns` view columns at `factor` costs: its
// finding and the runs decoded across the chart columns they span.
int64_t rowCost(const ChartRaster &raster, int columns, double factor) {
  const double span = std::min<double>(columns * factor, raster.width());
  const double bytes = raster.width() > 0 ? raster.meanRowBytes() * span / raster.width() : 0;
  return kRowReadPixels + int64_t(bytes);
}

// Of the view columns (or rows) [first, end), those [on0, on1) whose chart
// pixel, origin + j x factor, lies in [0, size).
void spanOnChart(int first, int end, int origin, int size, double factor, int &on0, int &on1) {
  const double a = std::ceil(-origin / factor), b = std::ceil((size - origin) / factor);
  on0 = int(std::clamp<double>(a, first, end));
  on1 = int(std::clamp<double>(b, on0, end));
}

// What drawing `dest` of `source` costs in drawn pixels: the pixels on the
// chart and the chart rows read for them, n for each row of box averages,
// and the black ones beyond the chart's edges.
int64_t drawingCost(const ChartRaster &raster, const wxRect &source, const wxRect &dest,
                    double factor, int scaleType) {
  if (!(factor > 0) || !std::isfinite(factor)) return 0;
  int x0, x1, y0, y1;
  spanOnChart(dest.x, dest.x + std::max(dest.width, 0), source.x, raster.width(), factor, x0, x1);
  spanOnChart(dest.y, dest.y + std::max(dest.height, 0), source.y, raster.height(), factor, y0, y1);
  const int64_t rowsRead =
      factor > 1 && scaleType == SCALE_SMOOTH ? std::max<int64_t>(int64_t(factor), 2) : 1;
  const int64_t drawn = int64_t(x1 - x0) * (y1 - y0);
  const int64_t all = int64_t(std::max(dest.width, 0)) * std::max(dest.height, 0);
  return drawn + int64_t(y1 - y0) * rowCost(raster, x1 - x0, factor) * rowsRead +
         (all - drawn) / kBlackPerDrawn;
}

// Band k of `units` units split into `bands` nearly equal bands: [first, end).
void bandOf(int k, int bands, int units, int &first, int &end) {
  first = int(int64_t(units) * k / bands);
  end = int(int64_t(units) * (k + 1) / bands);
}

// Runs fill(first, end) over bands that together cover units [0, units)
// once: on the render threads when the job's cost, in drawn pixels, is
// worth handing out, else as one band on the calling thread. False when a
// band failed or threw.
template <class Fill>
bool runInBands(int units, int64_t pixels, const Fill &fill) {
  if (units <= 0) return true;
  const int64_t bandsByCost = std::min<int64_t>(units, std::max<int64_t>(pixels / kBandPixels, 1));
  std::shared_ptr<RenderPool> pool = bandsByCost > 1 ? chartRenderPool() : nullptr;
  try {
    if (!pool || pool->threads() < 2) return fill(0, units);
    const int bands = int(std::min<int64_t>(bandsByCost, pool->threads() * kBandsPerThread));
    std::atomic<bool> all{true};
    const bool ran = pool->run(bands, [&](int k) {
      int first, end;
      bandOf(k, bands, units, first, end);
      if (!fill(first, end)) all = false;
    });
    return ran && all;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace

bool runOnRenderThreads(int rows, int64_t pixels, const std::function<bool(int, int)> &fill) {
  return runInBands(rows, pixels, fill);
}

// A view the scaler cannot fill (its source rounds to nothing) is black,
// never what the buffer held before.
bool ChartXTR1::renderScaled(const wxRect &source, const wxRect &dest, int stride, double factor,
                             int scale_type) {
  const ViewTarget target = m_pixel_cache->drawInto(dest, runOnRenderThreads);
  if (!target.out) return false;
  const double r = m_piraster_scale_factor;
  // The rows stay until every band has drawn; then the cache is trimmed.
  const ChartRaster::Reading reading(*m_raster);
  const bool ok = runInBands(dest.height, drawingCost(*m_raster, source, dest, factor, scale_type),
                             [&](int first, int end) {
                               const wxRect band(dest.x, dest.y + first, dest.width, end - first);
                               return RenderScaledRect(*m_raster, target.out, source, band, stride,
                                                       factor, scale_type, r, target.pitch,
                                                       target.bytesPerPixel);
                             });
  if (!ok) {
    const wxRect black = dest.Intersect(wxRect(0, 0, stride, m_pixel_cache->height()));
    for (int y = black.y; y <= black.GetBottom(); ++y)
      fillBlack(target.pixel(black.x, y), black.width, target.bytesPerPixel);
  }
  return ok;
}

bool ChartXTR1::GetChartBits(wxRect &source, unsigned char *pPix, int sub_samp) {
  wxCriticalSectionLocker lock(m_chart_lock);
  if (!m_raster) return false;
  const int step = std::max(sub_samp, 1);
  const int written = source.height > 0 ? (source.height + step - 1) / step : 0;
  const int64_t pixels =
      int64_t(written) * (std::max(source.width, 0) + rowCost(*m_raster, source.width, 1));
  const size_t rowBytes = size_t(std::max(source.width, 0)) * 3;
  const bool ok = runInBands(written, pixels, [&](int first, int end) {
    const int top = first * step;
    const int rows = std::min(end * step, source.height) - top;
    const wxRect band(source.x, source.y + top, source.width, rows);
    return m_raster->GetChartBitsNoLock(band, pPix + size_t(top) * rowBytes, sub_samp);
  });
  noteUnreadableRows();
  return ok;
}
