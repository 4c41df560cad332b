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

// Guards which engine lives and its pool: a chart on a render thread may
// ask for them while the plug-in lets the engine go.
std::mutex s_living_lock;
ChartEngine *s_living = nullptr;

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

ChartEngine::ChartEngine(const ChartEngineSettings &settings)
    : m_threads(settings.renderThreads > 0 ? settings.renderThreads : machineCores()),
      m_rowCacheBytes(settings.rowCacheBytes > 0 ? settings.rowCacheBytes
                                                 : kDefaultRowCacheBytes) {
  {
    std::lock_guard<std::mutex> lock(s_living_lock);
    s_living = this;
  }
  setAllRowCachesLimit(kRowCachedCharts * m_rowCacheBytes);
}

ChartEngine::~ChartEngine() {
  std::shared_ptr<RenderPool> pool;
  bool living = false;
  {
    std::lock_guard<std::mutex> lock(s_living_lock);
    pool.swap(m_pool);
    living = s_living == this;
    if (living) s_living = nullptr;
  }
  if (living) setAllRowCachesLimit(0);
  // The threads are joined here, outside the lock, unless a render still holds the pool.
}

// The threads start with the first chart opened for drawing, or the first
// drawing that wants them: a host that only lists or scans charts starts none.
std::shared_ptr<RenderPool> chartRenderPool() {
  std::lock_guard<std::mutex> lock(s_living_lock);
  if (!s_living) return nullptr;
  if (!s_living->m_pool) {
    try {
      s_living->m_pool = std::make_shared<RenderPool>(s_living->m_threads);
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
  }
  return s_living->m_pool;
}

size_t chartRowCacheBytes() {
  std::lock_guard<std::mutex> lock(s_living_lock);
  return s_living ? s_living->m_rowCacheBytes : kDefaultRowCacheBytes;
}

void prepareFirstDrawing() {
  chartRenderPool();
  prepareViewMemory();
}
