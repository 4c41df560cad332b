#include "chart_engine.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <thread>

#include <wx/config.h>

#include "chart_raster.h"
#include "render_pool.h"
#include "view_memory.h"

namespace {

constexpr char kThreadsKey[] = "/PlugIns/kav_pi/RenderThreads";
constexpr char kRowCacheKey[] = "/PlugIns/kav_pi/RowCacheMiB";
// Beyond these a setting is a typing error rather than a wish.
constexpr long kMaxThreads = 256;
constexpr long kMaxRowCacheMiB = 64 * 1024;
// All open charts together keep the rows of this many charts at their bound.
constexpr size_t kRowCachedCharts = 4;

std::mutex g_engine_lock;
bool g_engine_started = false;
int g_render_threads = 1;
std::shared_ptr<RenderPool> g_render_pool;
size_t g_row_cache_bytes = kDefaultRowCacheBytes;

int machineCores() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

ChartEngineSettings readChartEngineSettings(wxConfigBase *config) {
  ChartEngineSettings settings;
  long threads = 0, mib = 0;
  if (config && config->Read(kThreadsKey, &threads) && threads >= 1 && threads <= kMaxThreads)
    settings.renderThreads = int(threads);
  if (config && config->Read(kRowCacheKey, &mib) && mib >= 1 && mib <= kMaxRowCacheMiB)
    settings.rowCacheBytes = size_t(mib) << 20;
  return settings;
}

void startChartEngine(const ChartEngineSettings &settings) {
  std::shared_ptr<RenderPool> pool;
  std::lock_guard<std::mutex> lock(g_engine_lock);
  g_render_pool.swap(pool);
  g_engine_started = true;
  g_render_threads = settings.renderThreads > 0 ? settings.renderThreads : machineCores();
  g_row_cache_bytes = settings.rowCacheBytes > 0 ? settings.rowCacheBytes : kDefaultRowCacheBytes;
  setAllRowCachesLimit(kRowCachedCharts * g_row_cache_bytes);
  // A pool started before ends with `pool`, after the lock is let go.
}

void stopChartEngine() {
  std::shared_ptr<RenderPool> pool;
  {
    std::lock_guard<std::mutex> lock(g_engine_lock);
    pool.swap(g_render_pool);
    g_engine_started = false;
    g_row_cache_bytes = kDefaultRowCacheBytes;
  }
  setAllRowCachesLimit(0);
  // The threads are joined here, outside the lock, unless a render still holds the pool.
}

// The threads start with the first chart opened for drawing, or the first
// drawing that wants them: a host that only lists or scans charts starts none.
std::shared_ptr<RenderPool> chartRenderPool() {
  std::lock_guard<std::mutex> lock(g_engine_lock);
  if (g_engine_started && !g_render_pool) {
    try {
      g_render_pool = std::make_shared<RenderPool>(g_render_threads);
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
  }
  return g_render_pool;
}

size_t chartRowCacheBytes() {
  std::lock_guard<std::mutex> lock(g_engine_lock);
  return g_row_cache_bytes;
}

void prepareFirstDrawing() {
  chartRenderPool();
  prepareViewMemory();
}
