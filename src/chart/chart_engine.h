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

// Called by the plug-in's Init and DeInit. A render in progress keeps the
// pool it started on until it ends.
void startChartEngine(const ChartEngineSettings &settings);
void stopChartEngine();

// The started engine's pool, its threads made on the first call; null when
// no engine was started.
std::shared_ptr<RenderPool> chartRenderPool();
size_t chartRowCacheBytes();
// For a chart opened for drawing: the render threads and the first view's
// memory are made now, off the first frame's clock.
void prepareFirstDrawing();
