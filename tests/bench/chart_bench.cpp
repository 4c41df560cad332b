// The chart engine's costs on a large generated chart opened through the
// real kavserverd: whole renders and cached pans of a 1920 x 1080 view at
// factors 0.5 to 16, whole-chart decoding with the memory it keeps, and
// panning and zooming a chart of a public chart's size under row-cache
// bounds from none to tight; and what a frame costs besides its pixels.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <wx/init.h>

#include "bap_writer.h"
#include "bench_output.h"
#include "chart_engine.h"
#include "chart_helpers.h"
#include "generated_chart.h"
#include "chart_raster.h"
#include "chart_xtr1.h"
#include "pixel_cache.h"
#include "render_pool.h"
#include "server_supervisor.h"

namespace {

// The engine the plug-in holds from Init to DeInit; a new one replaces it.
std::unique_ptr<ChartEngine> s_engine;

constexpr int kWidth = 8000, kHeight = 6000;
constexpr int kViewW = 1920, kViewH = 1080;

class BenchChart : public ChartXTR1 {
 public:
  using ChartXTR1::m_raster;
};

struct Setup {
  SupervisorState supervisor;
  std::string dir, path;
  long long fileBytes = 0;
  benchcharts::GeneratedChart large;
  Setup() {
    char pattern[] = "/tmp/kav-chart-bench-XXXXXX";
    partLogFromOutput();
    dir = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    supervisor.serverPath = wxString("\"") + KAV_PLUGIN_DIR + "/kavserverd\"";
    bapfix::MercatorChartOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.north = 51.0, options.south = 50.0, options.west = -5.0, options.east = -3.0;
    path = dir + "/large.BAP";
    bapfix::writeBap(path, bapfix::makeMercatorChart(options));
    struct stat st;
    if (stat(path.c_str(), &st) == 0) fileBytes = st.st_size;
    large = benchcharts::writeGeneratedChart(dir);
  }
  ~Setup() {
    shutdown_server();
    const std::string command = "rm -rf '" + dir + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", dir.c_str());
  }
};

Setup &setup() {
  static wxInitializer init;
  static Setup s;
  return s;
}

std::unique_ptr<BenchChart> openChart(const std::string &path = setup().path) {
  std::unique_ptr<BenchChart> chart(new BenchChart);
  if (chart->Init(path, 0) != 0) return nullptr;
  return chart;
}

PlugIn_ViewPort viewAt(BenchChart &chart, double cx, double cy, double factor) {
  return charttest::viewOn(chart, chart.model().pix_per_metre, cx, cy, kViewW, kViewH, factor);
}

long long peakResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long long value = 0;
  while (in >> key)
    if (key == "VmHWM:" && (in >> value)) return value;
  return 0;
}

double factorOf(const benchmark::State &state) { return state.range(0) / 100.0; }

// Every iteration renders the whole view afresh: a scheme change with
// immediate effect drops the cache first.
void BM_RenderWhole(benchmark::State &state) {
  auto chart = openChart();
  if (!chart) return state.SkipWithError("chart does not open");
  const double factor = factorOf(state);
  const PlugIn_ViewPort vp = viewAt(*chart, kWidth / 2 + 0.25, kHeight / 2 + 0.25, factor);
  const wxRegion region(0, 0, kViewW, kViewH);
  chart->RenderRegionView(vp, region);  // rows into the row cache
  for (auto _ : state) {
    chart->SetColorScheme(1, true);
    benchmark::DoNotOptimize(&chart->RenderRegionView(vp, region));
  }
}

// A pan of four view pixels per frame, right and down, as --frames renders it.
void BM_RenderPan(benchmark::State &state) {
  auto chart = openChart();
  if (!chart) return state.SkipWithError("chart does not open");
  const double factor = factorOf(state);
  const wxRegion region(0, 0, kViewW, kViewH);
  const double step = 4 * factor;
  double cx = kWidth / 2 + 0.25 - 50 * step, cy = kHeight / 2 + 0.25 - 25 * step;
  chart->RenderRegionView(viewAt(*chart, cx, cy, factor), region);
  for (auto _ : state) {
    cx += step;
    cy += step / 2;
    if (cx > kWidth / 2 + 50 * step) {
      state.PauseTiming();
      cx = kWidth / 2 + 0.25 - 50 * step, cy = kHeight / 2 + 0.25 - 25 * step;
      chart->RenderRegionView(viewAt(*chart, cx, cy, factor), region);
      state.ResumeTiming();
      continue;
    }
    benchmark::DoNotOptimize(&chart->RenderRegionView(viewAt(*chart, cx, cy, factor), region));
  }
}

void BM_DecodeWholeChart(benchmark::State &state) {
  const bool warm = state.range(0) != 0;
  std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 3);
  wxRect all(0, 0, kWidth, kHeight);
  auto chart = openChart();
  if (!chart) return state.SkipWithError("chart does not open");
  if (warm) chart->GetChartBits(all, pixels.data(), 1);
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      chart = openChart();
      state.ResumeTiming();
    }
    chart->GetChartBits(all, pixels.data(), 1);
    benchmark::ClobberMemory();
  }
  state.counters["row_cache_MB"] = chart->m_raster->cachedBytes() / 1e6;
  state.counters["file_MB"] = setup().fileBytes / 1e6;
  state.counters["peak_RSS_MB"] = peakResidentKb() / 1024.0;
  state.counters["pixels_MB"] = pixels.size() / 1e6;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

// A user's session on the 14,959 x 5,152 chart: pans of 40 view pixels at
// factors 1, 2, 4 and 8 with a zoom step between them, round and round. The
// argument is the row cache's bound in MiB (0: the default); the frames
// keep their speed while the chart's rows fit, and the cache its bound.
void BM_PanAndZoomUnderTheBound(benchmark::State &state) {
  ChartEngineSettings settings;
  settings.rowCacheBytes = size_t(state.range(0)) << 20;
  s_engine = std::make_unique<ChartEngine>(settings);
  auto chart = openChart(setup().large.bap);
  if (!chart) return state.SkipWithError("chart does not open");
  const wxRegion region(0, 0, kViewW, kViewH);
  const double cx = setup().large.width / 2.0 + 0.25, cy = setup().large.height / 2.0 + 0.25;
  int frame = 0;
  for (auto _ : state) {
    const int step = frame++ % 40;
    const double factor = double(1 << (step / 10));
    const double dx = (step % 10) * 40 * factor;
    PlugIn_ViewPort vp = charttest::viewOn(*chart, chart->model().pix_per_metre, cx + dx - 200 * factor,
                                           cy + dx / 2 - 100 * factor, kViewW, kViewH, factor);
    benchmark::DoNotOptimize(&chart->RenderRegionView(vp, region));
  }
  state.counters["cache_MB"] = chart->m_raster->cachedBytes() / 1e6;
  state.counters["bound_MB"] = chart->m_raster->cacheLimit() / 1e6;
  chart.reset();
  s_engine.reset();
}

// What every frame of a 1920 x 1080 view costs besides its chart pixels:
// the view buffer, its black fill and the bitmap the host gets, alone; and
// cached pans and whole renders at factors 2 to 32 on the chart of a public
// chart's size, with the plug-in's render threads and with one.

// The pool of the benchmark's second argument: 0 is one thread per core.
void startEngine(const benchmark::State &state) {
  ChartEngineSettings settings;
  settings.renderThreads = int(state.range(1));
  s_engine = std::make_unique<ChartEngine>(settings);
}

// A view at `factor` over the middle of the chart of a public chart's size.
PlugIn_ViewPort middleView(BenchChart &chart, double factor, double dx = 0, double dy = 0) {
  return viewAt(chart, setup().large.width / 2.0 + 0.25 + dx,
                setup().large.height / 2.0 + 0.25 + dy, factor);
}

void BM_NewViewBuffer(benchmark::State &state) {
  for (auto _ : state) {
    std::unique_ptr<PixelCache> cache(new PixelCache(kViewW, kViewH, 24));
    benchmark::DoNotOptimize(cache->data());
  }
}

void BM_BlackView(benchmark::State &state) {
  PixelCache cache(kViewW, kViewH, 24);
  for (auto _ : state) {
    std::memset(cache.data(), 0, size_t(kViewW) * kViewH * 3);
    benchmark::ClobberMemory();
  }
}

// The bitmap of changed pixels, as every frame that changed them gets it.
void BM_BitmapOfView(benchmark::State &state) {
  PixelCache cache(kViewW, kViewH, 24);
  for (auto _ : state) {
    cache.drawInto(wxRect(0, 0, kViewW, kViewH));
    benchmark::DoNotOptimize(&cache.GetBitmap());
  }
}

// What handing out a job of tiny tasks costs on the render threads.
void BM_PoolJob(benchmark::State &state) {
  startEngine(state);
  std::shared_ptr<RenderPool> pool = chartRenderPool();
  std::atomic<int> sum{0};
  for (auto _ : state) pool->run(int(state.range(0)), [&](int k) { sum += k; });
  benchmark::DoNotOptimize(sum.load());
  pool.reset();
  s_engine.reset();
}

// A pan of four view pixels right and two down per frame, snapped by
// AdjustVP as the host does; back to the start every 64 frames. With a
// third argument of 1 the host keeps a copy of each frame's bitmap until
// the next, as kavhost render --frames does.
void BM_CachedPan(benchmark::State &state) {
  startEngine(state);
  const bool keeps = state.range(2) != 0;
  wxBitmap kept;
  std::unique_ptr<BenchChart> chart = openChart(setup().large.bap);
  if (!chart) return state.SkipWithError("chart does not open");
  const double factor = double(state.range(0));
  const wxRegion region(0, 0, kViewW, kViewH);
  PlugIn_ViewPort last = middleView(*chart, factor);
  chart->RenderRegionView(last, region);
  int k = 0;
  for (auto _ : state) {
    k = k % 64 + 1;
    PlugIn_ViewPort vp = middleView(*chart, factor, 4 * factor * k, 2 * factor * k);
    if (k > 1) chart->AdjustVP(last, vp);
    const wxBitmap &shown = chart->RenderRegionView(vp, region);
    if (keeps) kept = shown;
    benchmark::DoNotOptimize(&shown);
    last = vp;
  }
  chart.reset();
  s_engine.reset();
}

// The first render of a chart opened afresh (its row cache empty), the
// opening not timed: the large chart at factors 16 to 128, where a render
// reads a chart row for each view row.
void BM_FreshChart(benchmark::State &state) {
  startEngine(state);
  const double factor = double(state.range(0));
  const wxRegion region(0, 0, kViewW, kViewH);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<BenchChart> chart = openChart(setup().large.bap);
    if (!chart) return state.SkipWithError("chart does not open");
    const PlugIn_ViewPort vp = middleView(*chart, factor);
    state.ResumeTiming();
    benchmark::DoNotOptimize(&chart->RenderRegionView(vp, region));
    state.PauseTiming();
    chart.reset();
    state.ResumeTiming();
  }
  s_engine.reset();
}

// Each iteration draws the region afresh: a scheme change with immediate
// effect drops the view cache first. The rows stay in the row cache.
void timeRedraws(benchmark::State &state, BenchChart &chart, const PlugIn_ViewPort &vp,
                 const wxRegion &region) {
  chart.RenderRegionView(vp, region);
  for (auto _ : state) {
    chart.SetColorScheme(1, true);
    benchmark::DoNotOptimize(&chart.RenderRegionView(vp, region));
  }
}

// A view drawn afresh for a region, as a quilt draws a chart's patch: the
// whole view (0) against two patches of 300 x 200 in opposite corners (1).
void BM_RegionOfTwoCorners(benchmark::State &state) {
  startEngine(state);
  std::unique_ptr<BenchChart> chart = openChart(setup().large.bap);
  if (!chart) return state.SkipWithError("chart does not open");
  const PlugIn_ViewPort vp = middleView(*chart, 2);
  wxRegion region(0, 0, kViewW, kViewH);
  if (state.range(0)) {
    region = wxRegion(0, 0, 300, 200);
    region.Union(wxRect(kViewW - 300, kViewH - 200, 300, 200));
  }
  timeRedraws(state, *chart, vp, region);
  chart.reset();
  s_engine.reset();
}

// A whole render of the same view with its rows in the row cache.
void BM_WholeView(benchmark::State &state) {
  startEngine(state);
  std::unique_ptr<BenchChart> chart = openChart(setup().large.bap);
  if (!chart) return state.SkipWithError("chart does not open");
  const PlugIn_ViewPort vp = middleView(*chart, double(state.range(0)));
  const wxRegion region(0, 0, kViewW, kViewH);
  timeRedraws(state, *chart, vp, region);
  chart.reset();
  s_engine.reset();
}

void factorsAndPools(benchmark::internal::Benchmark *b) {
  for (int threads : {0, 1})
    for (int factor : {2, 8, 32}) b->Args({factor, threads, 0});
}

}  // namespace

BENCHMARK(BM_PanAndZoomUnderTheBound)->Arg(0)->Arg(65536)->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWhole)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPan)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWholeChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_NewViewBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitmapOfView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolJob)->Args({4, 0})->Args({60, 0})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CachedPan)
    ->Apply(factorsAndPools)
    ->Args({2, 0, 1})
    ->Args({8, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FreshChart)
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({128, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RegionOfTwoCorners)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WholeView)->Apply(factorsAndPools)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) { return runBenchmarks(argc, argv); }
