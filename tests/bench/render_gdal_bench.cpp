// The chart engine side by side with GDAL, printed as tables: the whole
// render of a 1920 x 1080 view at factors 1 to 128 against GDAL's windowed
// read of the same chart window, as a fresh chart in a warm process (with
// the plug-in's render threads and with one) and as the first frame of a
// fresh `kavhost render` process; the cost of a fresh chart's view memory;
// the cached pan against one copy of a view; and whole-chart decoding by
// `kavhost bits` against `gdal_translate -expand rgb`, bytes compared.
// Charts: a generated one of a public chart's size and run lengths, and
// each chart in KAV_REAL_CHARTS whose ".KAP" lies beside it. Each round
// alternates the two sides; min and median over the rounds.
//
// Fresh: a chart object opened afresh for every render, so its row cache is
// empty; GDAL opens a fresh dataset for every read. Opening is not timed on
// either side; the files sit in the system's page cache for both.
#include <gdal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_output.h"
#include "bench_session.h"
#include "chart_engine.h"
#include "chart_viewports.h"
#include "chart_xtr1.h"
#include "command_run.h"
#include "generated_chart.h"
#include "pixel_cache.h"
#include "server_process.h"

namespace {

// The engine the plug-in holds from Init to DeInit; a new one replaces it.
std::unique_ptr<ChartEngine> s_engine;

using Clock = std::chrono::steady_clock;

// The table goes to the standard output as it was at the start; the link's
// trace lines, which the plug-in prints there, go to /dev/null.
FILE *g_table = stdout;

constexpr int kViewW = 1920, kViewH = 1080;
constexpr int kFactors[] = {1, 2, 4, 8, 16, 32, 64, 128};
constexpr int kRepeats = 9;
constexpr int kProcessRepeats = 5;
constexpr int kPanFrames = 24;
constexpr int kDecodeRepeats = 3;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double lowest(const std::vector<double> &v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double highest(const std::vector<double> &v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

struct BenchChartFiles {
  std::string name, bap, kap;
};

class BenchChart : public ChartXTR1 {
 public:
};

std::unique_ptr<BenchChart> openChart(const std::string &path) {
  std::unique_ptr<BenchChart> chart(new BenchChart);
  if (chart->Init(wxString::FromUTF8(path), 0) != 0) return nullptr;
  return chart;
}

// A view at `factor` chart pixels per view pixel over the chart's middle.
PlugIn_ViewPort middleView(BenchChart &chart, double factor, double dx = 0, double dy = 0) {
  return kavtest::viewOn(chart, chart.model().pix_per_metre, chart.GetSize_X() / 2.0 + 0.25 + dx,
                         chart.GetSize_Y() / 2.0 + 0.25 + dy, kViewW, kViewH, factor);
}

double oursCold(const std::string &path, double factor) {
  std::unique_ptr<BenchChart> chart = openChart(path);
  if (!chart) return -1;
  const PlugIn_ViewPort vp = middleView(*chart, factor);
  const wxRegion region(0, 0, kViewW, kViewH);
  const Clock::time_point start = Clock::now();
  chart->RenderRegionView(vp, region);
  return msSince(start);
}

// What a fresh chart's first frame costs before any chart pixel: its view
// memory taken, black where nothing is drawn, made a bitmap.
double newView() {
  const Clock::time_point start = Clock::now();
  std::unique_ptr<PixelCache> cache(new PixelCache(kViewW, kViewH, 24));
  cache->BlackenUndrawn();
  cache->GetBitmap();
  return msSince(start);
}

// One copy of a whole view between two buffers that are not fresh.
double viewCopy() {
  static std::vector<unsigned char> from(size_t(kViewW) * kViewH * 3, 7),
      to(size_t(kViewW) * kViewH * 3, 9);
  const Clock::time_point start = Clock::now();
  std::memcpy(to.data(), from.data(), from.size());
  asm volatile("" : : "g"(to.data()) : "memory");
  return msSince(start);
}

// Ours averages up to factor 8 and takes the nearest pixel beyond.
GDALRIOResampleAlg ourResampling(double factor) {
  return factor <= 8 ? GRIORA_Average : GRIORA_NearestNeighbour;
}

// GDAL's read of the same window, cut to the raster (GDAL reads no pixels
// outside it), into a buffer of that window's size at the factor.
double gdalCold(const std::string &kap, const wxRect &source, double factor,
                GDALRIOResampleAlg algorithm) {
  GDALDatasetH ds = GDALOpen(kap.c_str(), GA_ReadOnly);
  if (!ds) return -1;
  const int W = GDALGetRasterXSize(ds), H = GDALGetRasterYSize(ds);
  const int x0 = std::max(source.x, 0), y0 = std::max(source.y, 0);
  const int x1 = std::min(source.x + source.width, W), y1 = std::min(source.y + source.height, H);
  const int bw = std::max(1, int(std::lround((x1 - x0) / factor)));
  const int bh = std::max(1, int(std::lround((y1 - y0) / factor)));
  std::vector<unsigned char> buffer(size_t(bw) * size_t(bh));
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = algorithm;
  const Clock::time_point start = Clock::now();
  const CPLErr err = GDALRasterIOEx(GDALGetRasterBand(ds, 1), GF_Read, x0, y0, x1 - x0, y1 - y0,
                                    buffer.data(), bw, bh, GDT_Byte, 0, 0, &extra);
  const double ms = msSince(start);
  GDALClose(ds);
  return err == CE_None ? ms : -1;
}

// A pan four view pixels right and two down per frame, snapped to the
// cache's grid by AdjustVP as the host does, each frame beside one copy of
// a whole view: the medians of both.
struct PanRun {
  double pan = -1, copy = -1;
};

PanRun cachedPan(const std::string &path, double factor) {
  std::unique_ptr<BenchChart> chart = openChart(path);
  if (!chart) return {};
  const wxRegion region(0, 0, kViewW, kViewH);
  PlugIn_ViewPort last = middleView(*chart, factor);
  chart->RenderRegionView(last, region);
  std::vector<double> frames, copies;
  for (int k = 1; k <= kPanFrames; ++k) {
    PlugIn_ViewPort vp = middleView(*chart, factor, 4 * factor * k, 2 * factor * k);
    chart->AdjustVP(last, vp);
    const Clock::time_point start = Clock::now();
    chart->RenderRegionView(vp, region);
    frames.push_back(msSince(start));
    last = vp;
  }
  // The copies in a loop of their own, so that neither warms the other's caches.
  for (int k = 1; k <= kPanFrames; ++k) copies.push_back(viewCopy());
  return {median(frames), median(copies)};
}

// The first frame of a fresh `kavhost render` process with a header server
// running, as the plug-in's host measures it around RenderRegionView.
double kavhostFirstFrame(const std::string &dir, const BenchChartFiles &c,
                         const PlugIn_ViewPort &vp) {
  const std::string frames = dir + "/frames.txt";
  FILE *f = fopen(frames.c_str(), "w");
  if (!f) return -1;
  fprintf(f, "%.17g %.17g %.17g\n", vp.clat, vp.clon, vp.view_scale_ppm);
  fclose(f);
  const std::string command = std::string(KAV_BIN_DIR) + "/kavhost --headless --data-dir '" + dir +
                              "/data' --config '" + dir + "/kavhost.conf' render '" + c.bap +
                              "' --frames '" + frames + "' --size " + std::to_string(kViewW) +
                              "x" + std::to_string(kViewH) + " 2>/dev/null";
  const kavtest::CommandRun run = kavtest::runCommand(command);
  const size_t at = run.out.find("\"ms\":");
  return run.status == 0 && at != std::string::npos ? atof(run.out.c_str() + at + 5) : -1;
}

struct Figures {
  std::vector<double> ours, gdal, nearest, one, view, process, processGdal;
};

// The render threads are made before any clock starts, as in a plotter that
// has drawn before: a fresh chart, not a fresh pool.
void startEngine(int threads) {
  ChartEngineSettings settings;
  settings.renderThreads = threads;
  s_engine = std::make_unique<ChartEngine>(settings);
  chartRenderPool();
}

Figures measureFactor(const std::string &dir, const BenchChartFiles &c, int factor, int threads) {
  std::unique_ptr<BenchChart> probe = openChart(c.bap);
  wxRect source;
  const PlugIn_ViewPort vp = middleView(*probe, factor);
  probe->ComputeSourceRectangle(vp, &source);
  probe.reset();
  Figures f;
  for (int k = 0; k < kRepeats; ++k) {
    startEngine(threads);
    f.ours.push_back(oursCold(c.bap, factor));
    f.gdal.push_back(gdalCold(c.kap, source, factor, GRIORA_Average));
    f.nearest.push_back(gdalCold(c.kap, source, factor, GRIORA_NearestNeighbour));
    startEngine(1);
    f.one.push_back(oursCold(c.bap, factor));
    f.view.push_back(newView());
  }
  for (int k = 0; k < kProcessRepeats; ++k) {
    f.process.push_back(kavhostFirstFrame(dir, c, vp));
    f.processGdal.push_back(gdalCold(c.kap, source, factor, ourResampling(factor)));
  }
  return f;
}

void printRenderTable(const std::string &dir, const BenchChartFiles &c, int threads) {
  kav::test::ServerProcess server({}, dir);
  kav::pipe::PipeClient client;
  if (server.connect(client, kav::kDefaultPipeName)) client.close();
  fprintf(g_table,
          "\n%s: whole render of a 1920 x 1080 view, ms, min and median of %d (of %d for a "
          "fresh process)\n",
          c.name.c_str(), kRepeats, kProcessRepeats);
  fprintf(g_table, "%6s | %15s %15s %6s %15s %6s %6s | %8s %6s %8s | %15s %15s %6s %6s\n",
          "factor", "fresh chart", "GDAL average", "ratio", "GDAL nearest", "ratio", "worst",
          "1 thread", "ratio", "new view", "fresh process", "GDAL", "ratio", "worst");
  for (int factor : kFactors) {
    const Figures f = measureFactor(dir, c, factor, threads);
    const std::vector<double> &same = factor <= 8 ? f.gdal : f.nearest;
    fprintf(g_table,
            "%6d | %7.3f %7.3f %7.3f %7.3f %6.2f %7.3f %7.3f %6.2f %6.2f | %8.3f %6.2f %8.3f | "
            "%7.3f %7.3f %7.3f %7.3f %6.2f %6.2f\n",
            factor, lowest(f.ours), median(f.ours), lowest(f.gdal), median(f.gdal),
            median(f.gdal) / median(f.ours), lowest(f.nearest), median(f.nearest),
            median(f.nearest) / median(f.ours), lowest(same) / highest(f.ours), median(f.one),
            median(same) / median(f.one), median(f.view), lowest(f.process), median(f.process),
            lowest(f.processGdal), median(f.processGdal),
            median(f.processGdal) / median(f.process), lowest(f.processGdal) / highest(f.process));
  }
  fprintf(g_table,
          "\n%s: cached pan of 4 x 2 view pixels against one copy of the view, median of %d\n",
          c.name.c_str(), kPanFrames);
  fprintf(g_table, "%6s %9s %9s %9s\n", "factor", "pan ms", "copy ms", "pan/copy");
  startEngine(threads);
  for (int factor : {2, 4, 8, 16}) {
    const PanRun p = cachedPan(c.bap, factor);
    fprintf(g_table, "%6d %9.3f %9.3f %9.2f\n", factor, p.pan, p.copy, p.pan / p.copy);
  }
}

// kavhost bits of the whole chart with a header server already running, as
// the plotter has once its first chart is open.
struct DecodeRun {
  double ms = -1, chartBitsMs = -1;
};

DecodeRun kavhostBits(const std::string &dir, const BenchChartFiles &c, int w, int h) {
  const std::string out = dir + "/ours.raw";
  std::remove(out.c_str());
  kav::test::ServerProcess server({}, dir);
  kav::pipe::PipeClient client;
  if (!server.connect(client, kav::kDefaultPipeName)) return {};
  client.close();
  const std::string command = std::string(KAV_BIN_DIR) + "/kavhost --headless --data-dir '" + dir +
                              "/data' --config '" + dir + "/kavhost.conf' bits '" + c.bap +
                              "' --rect 0,0," + std::to_string(w) + "," + std::to_string(h) +
                              " --scheme rgb -o '" + out + "' 2>/dev/null";
  const Clock::time_point start = Clock::now();
  const kavtest::CommandRun run = kavtest::runCommand(command);
  DecodeRun result;
  result.ms = msSince(start);
  const size_t at = run.out.find("\"ms\":");
  if (run.status != 0 || at == std::string::npos) return {};
  result.chartBitsMs = atof(run.out.c_str() + at + 5);
  return result;
}

double gdalTranslate(const std::string &dir, const BenchChartFiles &c) {
  const std::string out = dir + "/gdal.raw";
  std::remove(out.c_str());
  const std::string command = "gdal_translate -q -of ENVI -co INTERLEAVE=BIP -expand rgb '" +
                              c.kap + "' '" + out + "' >/dev/null 2>&1";
  const Clock::time_point start = Clock::now();
  const int status = system(command.c_str());
  return status == 0 ? msSince(start) : -1;
}

void printDecodeRow(const std::string &dir, const BenchChartFiles &c) {
  std::unique_ptr<BenchChart> probe = openChart(c.bap);
  if (!probe) return;
  const int w = probe->GetSize_X(), h = probe->GetSize_Y();
  probe.reset();
  std::vector<double> ours, bits, gdal;
  for (int k = 0; k < kDecodeRepeats; ++k) {
    const DecodeRun run = kavhostBits(dir, c, w, h);
    ours.push_back(run.ms);
    bits.push_back(run.chartBitsMs);
    gdal.push_back(gdalTranslate(dir, c));
  }
  const std::string cmp = "cmp -s '" + dir + "/ours.raw' '" + dir + "/gdal.raw'";
  const bool same = system(cmp.c_str()) == 0;
  fprintf(g_table, "%-16s %6dx%-6d %10.1f %10.1f %12.1f %8.2f   %s\n", c.name.c_str(), w, h,
          median(ours), median(bits), median(gdal), median(gdal) / median(ours),
          same ? "identical" : "DIFFER");
}

std::string loadAverage() {
  char text[128] = "unknown";
  if (FILE *f = fopen("/proc/loadavg", "r")) {
    if (!fgets(text, sizeof text, f)) snprintf(text, sizeof text, "unknown");
    fclose(f);
  }
  std::string s = text;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::vector<BenchChartFiles> realCharts() {
  std::vector<BenchChartFiles> charts;
  const char *dir = getenv("KAV_REAL_CHARTS");
  if (!dir) return charts;
  DIR *d = opendir(dir);
  if (!d) return charts;
  for (dirent *e; (e = readdir(d));) {
    const std::string name = e->d_name;
    if (name.size() < 5 || name.substr(name.size() - 4) != ".BAP") continue;
    const std::string base = std::string(dir) + "/" + name.substr(0, name.size() - 4);
    struct stat st;
    if (stat((base + ".KAP").c_str(), &st) == 0)
      charts.push_back({name, base + ".BAP", base + ".KAP"});
  }
  closedir(d);
  std::sort(charts.begin(), charts.end(),
            [](const BenchChartFiles &a, const BenchChartFiles &b) { return a.name < b.name; });
  return charts;
}

}  // namespace

// Google-benchmark options that `make bench` passes to every benchmark are
// accepted and ignored.
int main() {
  BenchSession session("gdal-bench");
  g_table = session.table();
  if (!g_table) return 1;
  const std::string &dir = session.dir();
  GDALAllRegister();
  const int threads = int(std::max(1u, std::thread::hardware_concurrency()));

  const benchcharts::GeneratedChart generated = benchcharts::writeGeneratedChart(dir);
  std::vector<BenchChartFiles> charts = {{"generated", generated.bap, generated.kap}};
  for (const BenchChartFiles &c : realCharts()) charts.push_back(c);
  fprintf(g_table,
          "Render and decode against GDAL %s on %d cores (%d render threads); generated chart "
          "%d x %d, mean run %.1f px\n",
          GDALVersionInfo("RELEASE_NAME"), threads, threads, generated.width, generated.height,
          generated.meanRun);
  fprintf(
      g_table,
      "Ours: RGB, averaged up to factor 8, nearest beyond; GDAL: palette indices, its average\n"
      "and its nearest read each. \"ratio\": GDAL's median over ours, \"worst\": GDAL's fastest\n"
      "over our slowest, both with GDAL resampling as we do (so too the fresh process).\n"
      "\"new view\": a fresh chart's view memory and bitmap alone. Load: %s\n",
      loadAverage().c_str());
  for (const BenchChartFiles &c : charts) printRenderTable(dir, c, threads);

  fprintf(g_table,
          "\nWhole-chart decode to RGB: kavhost bits (process, warm server) against "
          "gdal_translate -expand rgb (median of %d), ms\n",
          kDecodeRepeats);
  fprintf(g_table, "%-16s %13s %10s %10s %12s %8s   %s\n", "chart", "size", "kavhost", "of it bits",
          "gdal_transl", "ratio", "bytes");
  for (const BenchChartFiles &c : charts) printDecodeRow(dir, c);

  s_engine.reset();
  return 0;
}
