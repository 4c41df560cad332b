// Drawing on the plug-in's render threads: the scaler gets one band of
// destination rows at a time, the rectangle reader one band of chart rows.
// Every row is made exactly as one thread alone makes it, so the pixels do
// not depend on the number of threads.
#include <algorithm>
#include <atomic>
#include <new>

#include "chart_engine.h"
#include "chart_raster.h"
#include "chart_xtr1.h"
#include "pixel_cache.h"
#include "pixel_fill.h"
#include "render_pool.h"
#include "scaled_render.h"

namespace {

// Below this many pixels a job costs more to hand out than to do.
constexpr int64_t kSmallJobPixels = 4096;
// Bands per thread: rows differ in cost, so a few more bands than threads
// keep every thread busy to the end.
constexpr int kBandsPerThread = 4;

// Band k of `units` units split into `bands` nearly equal bands: [first, end).
void bandOf(int k, int bands, int units, int &first, int &end) {
  first = int(int64_t(units) * k / bands);
  end = int(int64_t(units) * (k + 1) / bands);
}

// The pool to use for a job of `units` bands' worth of rows, or null.
std::shared_ptr<RenderPool> poolFor(int64_t pixels, int units) {
  if (pixels < kSmallJobPixels || units < 2) return nullptr;
  std::shared_ptr<RenderPool> pool = chartRenderPool();
  return pool && pool->threads() > 1 ? pool : nullptr;
}

}  // namespace

// A view the scaler cannot fill (its source rounds to nothing) is black,
// never what the buffer held before.
bool ChartXTR1::renderScaled(const wxRect &source, const wxRect &dest, int stride, double factor,
                             int scale_type) {
  unsigned char *out = m_pixel_cache->data();
  const double r = m_piraster_scale_factor;
  const std::shared_ptr<RenderPool> pool = poolFor(int64_t(dest.width) * dest.height, dest.height);
  bool ok = true;
  if (!pool) {
    ok = RenderScaledRect(*m_raster, out, source, dest, stride, factor, scale_type, r);
  } else {
    const int bands = std::min(dest.height, pool->threads() * kBandsPerThread);
    std::atomic<bool> all{true};
    try {
      ok = pool->run(bands, [&](int k) {
        int first, end;
        bandOf(k, bands, dest.height, first, end);
        const wxRect band(dest.x, dest.y + first, dest.width, end - first);
        if (!RenderScaledRect(*m_raster, out, source, band, stride, factor, scale_type, r))
          all = false;
      });
    } catch (const std::bad_alloc &) {
      ok = false;
    }
    ok = ok && all;
  }
  if (!ok && out)
    fillBlackRect(out, stride, m_pixel_cache->height(), dest.x, dest.y, dest.width, dest.height);
  return ok;
}

bool ChartXTR1::GetChartBits(wxRect &source, unsigned char *pPix, int sub_samp) {
  wxCriticalSectionLocker lock(m_chart_lock);
  if (!m_raster) return false;
  const int step = std::max(sub_samp, 1);
  const int written = source.height > 0 ? (source.height + step - 1) / step : 0;
  const std::shared_ptr<RenderPool> pool =
      poolFor(int64_t(std::max(source.width, 0)) * std::max(source.height, 0), written);
  try {
    if (!pool) return m_raster->GetChartBitsNoLock(source, pPix, sub_samp);
    const int bands = std::min(written, pool->threads() * kBandsPerThread);
    const size_t rowBytes = size_t(source.width) * 3;
    return pool->run(bands, [&](int k) {
      int first, end;
      bandOf(k, bands, written, first, end);
      const int top = first * step;
      const int rows = std::min(end * step, source.height) - top;
      const wxRect band(source.x, source.y + top, source.width, rows);
      m_raster->GetChartBitsNoLock(band, pPix + size_t(top) * rowBytes, sub_samp);
    });
  } catch (const std::bad_alloc &) {
    return false;
  }
}
