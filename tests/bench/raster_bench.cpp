// The raster reader and the scaler on a large generated chart: a whole-chart
// decode with a cold and a warm row cache, and 1920 x 1080 views at the
// usual scale factors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "raster_fixture.h"
#include "scaled_render.h"

namespace {

// A chart is generated once, kept in memory and shared by the benchmarks below through a
// function-local static. Each benchmark builds its own ChartRaster over a stream of that chart and
// gives it a palette before asking for pixels. Because the row cache belongs to the raster, a new
// raster per iteration measures the cold case, while one untimed pass before the loop sets up the
// warm ones.
constexpr int kWidth = 10000;
constexpr int kHeight = 8000;

// Runs of 1 to 48 pixels in 15 colours, as a detailed chart area codes.
bapfix::IndexImage chartLikeImage() {
  bapfix::IndexImage image(kWidth, kHeight);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    int x = 0;
    uint8_t colour = 1;
    while (x < kWidth) {
      seed = seed * 1103515245u + 12345u;
      // The fixed seed gives the same chart on every run, and the unsigned product wraps without
      // harm. The remainder 0 to 47 plus 1 gives the run length.
      const int n = 1 + int((seed >> 16) % 48);
      // The step from the old colour is 2 to 14 modulo 15, never 0, so neighbouring runs always
      // differ and cannot merge into a longer one. From 15 with remainder 0 this gives 1 + 16 % 15
      // = 2.
      colour = uint8_t(1 + (colour + 1 + (seed >> 8) % 13) % 15);
      for (int i = 0; i < n && x < kWidth; ++i) image.at(x++, y) = colour;
    }
  }
  return image;
}

struct BenchChart {
  MemoryChart chart{chartLikeImage()};
  PaletteSet palettes = testPalettes();
  // Counts from the first row's offset to the end of the file, so whatever precedes the rows is
  // left out.
  size_t rasterBytes() const { return chart.file.size() - chart.offsets.table.front(); }
};

BenchChart &benchChart() {
  static BenchChart instance;
  return instance;
}

void decodeWhole(ChartRaster &raster, std::vector<unsigned char> &pixels) {
  raster.GetChartBitsNoLock(wxRect(0, 0, kWidth, kHeight), pixels.data(), 1);
  benchmark::DoNotOptimize(pixels.data());
}

void reportCache(benchmark::State &state, const ChartRaster &raster) {
  const BenchChart &c = benchChart();
  state.counters["cache_MB"] = double(raster.cachedBytes()) / 1e6;
  state.counters["raster_MB"] = double(c.rasterBytes()) / 1e6;
  state.counters["cache_per_raster"] = double(raster.cachedBytes()) / double(c.rasterBytes());
  // The cast comes first because one decode writes 240,000,000 bytes, and nine of them would
  // overflow a 32-bit int.
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}

void BM_DecodeWholeChartCold(benchmark::State &state) {
  BenchChart &c = benchChart();
  std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 3);
  std::unique_ptr<ChartRaster> raster;
  for (auto _ : state) {
    state.PauseTiming();
    auto stream = c.chart.stream();
    raster = std::make_unique<ChartRaster>(*stream, c.chart.offsets, kWidth, kHeight, kBits, true);
    raster->setPalette(c.palettes.select(0));
    state.ResumeTiming();
    decodeWhole(*raster, pixels);
    state.PauseTiming();
    // The raster goes before the stream it was built on, and both go while the clock is stopped,
    // so freeing the cache is not timed.
    raster.reset();
    stream.reset();
    state.ResumeTiming();
  }
  // The loop leaves no raster behind, so one more untimed decode fills a cache for the counters.
  auto stream = c.chart.stream();
  ChartRaster last(*stream, c.chart.offsets, kWidth, kHeight, kBits, true);
  last.setPalette(c.palettes.select(0));
  decodeWhole(last, pixels);
  reportCache(state, last);
}
BENCHMARK(BM_DecodeWholeChartCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeWholeChartWarm(benchmark::State &state) {
  BenchChart &c = benchChart();
  std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 3);
  auto stream = c.chart.stream();
  ChartRaster raster(*stream, c.chart.offsets, kWidth, kHeight, kBits, true);
  raster.setPalette(c.palettes.select(0));
  decodeWhole(raster, pixels);
  for (auto _ : state) decodeWhole(raster, pixels);
  reportCache(state, raster);
}
BENCHMARK(BM_DecodeWholeChartWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the factor in tenths. Smoothing up to 8, subsampling beyond, as
// the view cache chooses.
void BM_RenderView1920x1080(benchmark::State &state) {
  BenchChart &c = benchChart();
  const double factor = double(state.range(0)) / 10;
  const int vw = 1920, vh = 1080;
  const int sw = int(std::lround(vw * factor)), sh = int(std::lround(vh * factor));
  // Centred on the chart. From factor 8 the rectangle is larger than the chart: 15360 x 8640
  // there, starting at -2680, -320.
  const wxRect source(kWidth / 2 - sw / 2, kHeight / 2 - sh / 2, sw, sh);
  const int type = factor > 8 ? SCALE_SUBSAMPLE : SCALE_SMOOTH;
  auto stream = c.chart.stream();
  ChartRaster raster(*stream, c.chart.offsets, kWidth, kHeight, kBits, true);
  raster.setPalette(c.palettes.select(0));
  std::vector<unsigned char> view(size_t(vw) * vh * 3);
  // An untimed first render, so that the loop does not measure the first filling of the row cache.
  RenderScaledRect(raster, view.data(), source, wxRect(0, 0, vw, vh), vw, factor, type, factor);
  for (auto _ : state) {
    RenderScaledRect(raster, view.data(), source, wxRect(0, 0, vw, vh), vw, factor, type, factor);
    benchmark::DoNotOptimize(view.data());
  }
  state.counters["factor"] = factor;
}
BENCHMARK(BM_RenderView1920x1080)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Arg(160)->Arg(320)
    ->Arg(640)->Arg(1280)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The strips a pan exposes at factor 2 (smooth): 16 view rows across the
// view (argument 0) or 16 view columns down it (argument 1).
void BM_PanStripFactor2(benchmark::State &state) {
  BenchChart &c = benchChart();
  const int vw = 1920, vh = 1080;
  const wxRect source(kWidth / 2 - vw, kHeight / 2 - vh, 2 * vw, 2 * vh);
  // The strip is in view pixels, the last 16 rows or columns, while the source rectangle stays
  // that of the whole view, which keeps the mapping between them at factor 2.
  const wxRect strip = state.range(0) == 0 ? wxRect(0, vh - 16, vw, 16) : wxRect(vw - 16, 0, 16, vh);
  auto stream = c.chart.stream();
  ChartRaster raster(*stream, c.chart.offsets, kWidth, kHeight, kBits, true);
  raster.setPalette(c.palettes.select(0));
  std::vector<unsigned char> view(size_t(vw) * vh * 3);
  RenderScaledRect(raster, view.data(), source, wxRect(0, 0, vw, vh), vw, 2.0, SCALE_SMOOTH, 2.0);
  for (auto _ : state) {
    RenderScaledRect(raster, view.data(), source, strip, vw, 2.0, SCALE_SMOOTH, 2.0);
    benchmark::DoNotOptimize(view.data());
  }
}
BENCHMARK(BM_PanStripFactor2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
