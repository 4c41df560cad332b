// The cached pan of a 1920 x 1080 view, a table per factor: a pan of four
// view pixels right and two down per frame (snapped by AdjustVP as a host
// does) against the scroll's copy alone and against one plain copy of a
// whole view, each in a loop of its own; and the same pan drawn for the
// left half of the view alone, as a chart whose patch is half a quilt's
// picture is asked for it. On the generated chart of a public chart's size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_output.h"
#include "bench_session.h"
#include "chart_engine.h"
#include "chart_viewports.h"
#include "chart_xtr1.h"
#include "generated_chart.h"
#include "pixel_cache.h"
#include "render_bands.h"
#include "view_pixels.h"

namespace {

// The engine the plug-in holds from Init to DeInit; a new one replaces it.
std::unique_ptr<ChartEngine> s_engine;

using Clock = std::chrono::steady_clock;

constexpr int kViewW = 1920, kViewH = 1080;
constexpr int kFrames = 64;
constexpr int kRounds = 3;

FILE *g_table = stdout;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::unique_ptr<ChartXTR1> openChart(const std::string &path) {
  std::unique_ptr<ChartXTR1> chart(new ChartXTR1);
  if (chart->Init(wxString::FromUTF8(path), 0) != 0) return nullptr;
  return chart;
}

PlugIn_ViewPort middleView(ChartXTR1 &chart, double factor, double dx = 0, double dy = 0) {
  return kavtest::viewOn(chart, chart.model().pix_per_metre, chart.GetSize_X() / 2.0 + 0.25 + dx,
                         chart.GetSize_Y() / 2.0 + 0.25 + dy, kViewW, kViewH, factor);
}

// The frames of a pan drawn for `region`, each timed; the first view,
// drawn whole, is not.
std::vector<double> pan(const std::string &path, double factor, const wxRegion &region) {
  std::vector<double> frames;
  std::unique_ptr<ChartXTR1> chart = openChart(path);
  if (!chart) return frames;
  PlugIn_ViewPort last = middleView(*chart, factor);
  chart->RenderRegionView(last, wxRegion(0, 0, kViewW, kViewH));
  for (int k = 1; k <= kFrames; ++k) {
    PlugIn_ViewPort vp = middleView(*chart, factor, 4 * factor * k, 2 * factor * k);
    chart->AdjustVP(last, vp);
    const Clock::time_point start = Clock::now();
    chart->RenderRegionView(vp, region);
    frames.push_back(msSince(start));
    last = vp;
  }
  return frames;
}

// The scroll's copy of a drawn view by the pan's step, as a pan makes it.
std::vector<double> scrolls() {
  std::vector<double> times;
  PixelCache cache(kViewW, kViewH, 24);
  std::memset(cache.data(), 7, size_t(cache.linePitch()) * kViewH);
  for (int k = 0; k < kFrames; ++k) {
    const Clock::time_point start = Clock::now();
    cache.scroll(4, 2, runOnRenderThreads);
    times.push_back(msSince(start));
  }
  return times;
}

// One copy of a whole view, of the frames' pixel size, between two buffers
// that are not fresh.
std::vector<double> copies() {
  std::vector<double> times;
  std::vector<unsigned char> from(size_t(kViewW) * kViewH * kSurfacePixelBytes, 7),
      to(from.size(), 9);
  for (int k = 0; k < kFrames; ++k) {
    const Clock::time_point start = Clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    asm volatile("" : : "g"(to.data()) : "memory");
    times.push_back(msSince(start));
  }
  return times;
}

}  // namespace

// Google-benchmark options that `make bench` passes to every benchmark are
// accepted and ignored.
int main() {
  BenchSession session("pan-bench");
  g_table = session.table();
  if (!g_table) return 1;
  const std::string &dir = session.dir();
  const benchcharts::GeneratedChart chart = benchcharts::writeGeneratedChart(dir);
  const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
  ChartEngineSettings settings;
  settings.renderThreads = threads;
  s_engine = std::make_unique<ChartEngine>(settings);

  fprintf(g_table,
          "Cached pan of 4 x 2 view pixels a frame, %d x %d view, generated chart %d x %d, %d "
          "render threads; ms, median of %d frames in each of %d rounds\n",
          kViewW, kViewH, chart.width, chart.height, threads, kFrames, kRounds);
  fprintf(g_table, "%6s %9s %9s %9s %9s %10s %10s\n", "factor", "pan", "half view", "scroll",
          "copy", "pan/copy", "half/copy");
  const wxRegion whole(0, 0, kViewW, kViewH), half(0, 0, kViewW / 2, kViewH);
  for (int factor : {1, 2, 4, 8, 16}) {
    std::vector<double> p, h, s, c;
    for (int round = 0; round < kRounds; ++round) {
      for (double t : pan(chart.bap, factor, whole)) p.push_back(t);
      for (double t : pan(chart.bap, factor, half)) h.push_back(t);
      for (double t : scrolls()) s.push_back(t);
      for (double t : copies()) c.push_back(t);
    }
    fprintf(g_table, "%6d %9.3f %9.3f %9.3f %9.3f %10.2f %10.2f\n", factor, median(p), median(h),
            median(s), median(c), median(p) / median(c), median(h) / median(c));
  }
  s_engine.reset();
  return 0;
}
