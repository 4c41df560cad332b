// What the plug-in sets up once for all its charts, from its configuration
// under "/PlugIns/kav_pi": the render threads and each chart's row-cache
// bound. Without it (a chart used on its own) charts draw on the caller's
// thread with the default bound.
#pragma once

#include <cstddef>
#include <memory>

class wxConfigBase;
class RenderPool;

struct ChartEngineSettings {
  int renderThreads = 0;     // "RenderThreads": 0 is one per core, 1 draws on the caller alone
  size_t rowCacheBytes = 0;  // "RowCacheMiB", per chart; 0 is the default bound
};

// Values outside the sensible range fall back to their defaults.
ChartEngineSettings readChartEngineSettings(wxConfigBase *config);

// The plug-in holds one from Init to DeInit; the charts reach the living
// one, from any thread. A render in progress keeps the pool it started on
// until it ends.
class ChartEngine {
 public:
  // The living engine until it goes; one lives at a time.
  explicit ChartEngine(const ChartEngineSettings &settings);
  // Joins the render threads, unless a render still holds the pool.
  ~ChartEngine();
  ChartEngine(const ChartEngine &) = delete;
  ChartEngine &operator=(const ChartEngine &) = delete;

 private:
  friend std::shared_ptr<RenderPool> chartRenderPool();
  friend size_t chartRowCacheBytes();

  const int m_threads;
  const size_t m_rowCacheBytes;
  std::shared_ptr<RenderPool> m_pool;
};

// The living engine's pool, its threads made on the first call; null
// without a living engine.
std::shared_ptr<RenderPool> chartRenderPool();
// The living engine's bound, or the default one.
size_t chartRowCacheBytes();
// For a chart opened for drawing: the render threads and the first view's
// memory are made now, off the first frame's clock.
void prepareFirstDrawing();
