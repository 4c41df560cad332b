// What every frame of a 1920 x 1080 view costs besides its chart pixels:
// the view buffer, its black fill and the bitmap the host gets, alone; and
// cached pans and whole renders at factors 2 to 32 on a generated chart of
// a public chart's size, with the plug-in's render threads and with one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <wx/init.h>

#include "bench_output.h"
#include "chart_engine.h"
#include "chart_viewports.h"
#include "chart_xtr1.h"
#include "generated_chart.h"
#include "kav_globals.h"
#include "pixel_cache.h"
#include "render_pool.h"
#include "server_supervisor.h"

namespace {

constexpr int kViewW = 1920, kViewH = 1080;

class BenchChart : public ChartXTR1 {
 public:
  using ChartXTR1::m_pix_per_metre;
};

struct Setup {
  std::string dir;
  benchcharts::GeneratedChart chart;
  Setup() {
    char pattern[] = "/tmp/kav-frame-bench-XXXXXX";
    partLogFromOutput();
    dir = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    g_serverPath = wxString("\"") + KAV_PLUGIN_DIR + "/kavserverd\"";
    chart = benchcharts::writeGeneratedChart(dir);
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

// The pool of the benchmark's second argument: 0 is one thread per core.
void startEngine(const benchmark::State &state) {
  ChartEngineSettings settings;
  settings.renderThreads = int(state.range(1));
  startChartEngine(settings);
}

std::unique_ptr<BenchChart> openChart() {
  std::unique_ptr<BenchChart> chart(new BenchChart);
  if (chart->Init(wxString::FromUTF8(setup().chart.bap), 0) != 0) return nullptr;
  return chart;
}

PlugIn_ViewPort middleView(BenchChart &chart, double factor, double dx = 0, double dy = 0) {
  return kavtest::viewOn(chart, chart.m_pix_per_metre, setup().chart.width / 2.0 + 0.25 + dx,
                         setup().chart.height / 2.0 + 0.25 + dy, kViewW, kViewH, factor);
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

// The bitmap of changed pixels, as every frame that changed them makes it.
void BM_BitmapOfView(benchmark::State &state) {
  PixelCache cache(kViewW, kViewH, 24);
  std::memset(cache.data(), 0x55, size_t(kViewW) * kViewH * 3);
  for (auto _ : state) {
    cache.InvalidateBitmap();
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
  stopChartEngine();
}

// A pan of four view pixels right and two down per frame, snapped by
// AdjustVP as the host does; back to the start every 64 frames. With a
// third argument of 1 the host keeps a copy of each frame's bitmap until
// the next, as kavhost render --frames does.
void BM_CachedPan(benchmark::State &state) {
  startEngine(state);
  const bool keeps = state.range(2) != 0;
  wxBitmap kept;
  std::unique_ptr<BenchChart> chart = openChart();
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
  stopChartEngine();
}

// A whole render of the same view with its rows in the row cache: a scheme
// change with immediate effect drops the view cache first.
void BM_WholeView(benchmark::State &state) {
  startEngine(state);
  std::unique_ptr<BenchChart> chart = openChart();
  if (!chart) return state.SkipWithError("chart does not open");
  const PlugIn_ViewPort vp = middleView(*chart, double(state.range(0)));
  const wxRegion region(0, 0, kViewW, kViewH);
  chart->RenderRegionView(vp, region);
  for (auto _ : state) {
    chart->SetColorScheme(1, true);
    benchmark::DoNotOptimize(&chart->RenderRegionView(vp, region));
  }
  chart.reset();
  stopChartEngine();
}

void factorsAndPools(benchmark::internal::Benchmark *b) {
  for (int threads : {0, 1})
    for (int factor : {2, 8, 32}) b->Args({factor, threads, 0});
}

}  // namespace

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
BENCHMARK(BM_WholeView)->Apply(factorsAndPools)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) { return runBenchmarks(argc, argv); }
