// The chart engine's costs on a large generated chart opened through the
// real kavserverd: whole renders and cached pans of a 1920 x 1080 view at
// factors 0.5 to 16, and whole-chart decoding with the memory it keeps.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <wx/init.h>

#include "bap_writer.h"
#include "chart_helpers.h"
#include "chart_raster.h"
#include "chart_xtr1.h"
#include "kav_globals.h"
#include "server_supervisor.h"

namespace {

constexpr int kWidth = 8000, kHeight = 6000;
constexpr int kViewW = 1920, kViewH = 1080;

class BenchChart : public ChartXTR1 {
 public:
  using ChartXTR1::m_pix_per_metre;
  using ChartXTR1::m_raster;
};

struct Setup {
  std::string dir, path;
  long long fileBytes = 0;
  Setup() {
    char pattern[] = "/tmp/kav-chart-bench-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    g_serverPath = wxString("\"") + KAV_PLUGIN_DIR + "/kavserverd\"";
    bapfix::MercatorChartOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.north = 51.0, options.south = 50.0, options.west = -5.0, options.east = -3.0;
    path = dir + "/large.BAP";
    bapfix::writeBap(path, bapfix::makeMercatorChart(options));
    struct stat st;
    if (stat(path.c_str(), &st) == 0) fileBytes = st.st_size;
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

std::unique_ptr<BenchChart> openChart() {
  std::unique_ptr<BenchChart> chart(new BenchChart);
  if (chart->Init(setup().path, 0) != 0) return nullptr;
  return chart;
}

PlugIn_ViewPort viewAt(BenchChart &chart, double cx, double cy, double factor) {
  return charttest::viewOn(chart, chart.m_pix_per_metre, cx, cy, kViewW, kViewH, factor);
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

}  // namespace

BENCHMARK(BM_RenderWhole)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPan)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWholeChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
