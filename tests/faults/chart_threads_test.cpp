// Charts opened and drawn on several threads at once, through the plug-in
// loaded by dlopen and the real kavserverd: every thread must see exactly the
// bytes one thread alone gets. Under ThreadSanitizer (make tsan) the same
// runs show the engine's locking.
#include <unistd.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "chart_viewports.h"
#include "file_text.h"
#include "loaded_plugin.h"
#include "process_runtime.h"
#include "process_watch.h"
#include "test_charts.h"

namespace faults {
namespace {

using kavtest::viewOn;
using Bytes = std::vector<unsigned char>;

struct BitsRequest {
  wxRect source;
  int subSample;
};

// The chart's pixels per metre, read back from the raster scale factor of a
// view at a tiny known scale.
double pixPerMetre(PlugInChartBase &chart) {
  PlugIn_ViewPort vp =
      viewOn(chart, 1, chart.GetSize_X() / 2.0, chart.GetSize_Y() / 2.0, 10, 10, 1);
  vp.view_scale_ppm = 1e-6;
  wxRect ignored;
  chart.ComputeSourceRectangle(vp, &ignored);
  return chart.GetRasterScaleFactor() * 1e-6;
}

// Views covering the engine's kinds of drawing: box averaging through the
// view cache, pans that shift the cached pixels, magnification, subsampling
// at a factor that is no whole number.
std::vector<PlugIn_ViewPort> viewSequence(PlugInChartBase &chart) {
  const double ppm = pixPerMetre(chart);
  const double cx = chart.GetSize_X() / 2.0 + 0.25, cy = chart.GetSize_Y() / 2.0 + 0.25;
  return {
      viewOn(chart, ppm, cx, cy, 160, 120, 2),         viewOn(chart, ppm, cx + 6, cy, 160, 120, 2),
      viewOn(chart, ppm, cx + 6, cy - 8, 160, 120, 2), viewOn(chart, ppm, cx, cy, 120, 90, 0.5),
      viewOn(chart, ppm, cx - 30, cy, 140, 100, 1.5),  viewOn(chart, ppm, cx, cy, 200, 150, 3)};
}

std::vector<BitsRequest> bitsRequests(PlugInChartBase &chart) {
  const int w = chart.GetSize_X(), h = chart.GetSize_Y();
  return {{wxRect(0, 0, w, h), 1},
          {wxRect(w / 3, h / 4, w / 2, h / 2), 2},
          {wxRect(-20, h - 50, 120, 100), 1},
          {wxRect(w / 2, 0, w / 2, h), 4}};
}

Bytes bitmapBytes(const wxBitmap &bitmap) {
  const wxImage image = bitmap.ConvertToImage();
  const unsigned char *data = image.GetData();
  return Bytes(data, data + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

std::vector<Bytes> renderAll(PlugInChartBase &chart, const std::vector<PlugIn_ViewPort> &views) {
  std::vector<Bytes> out;
  for (const PlugIn_ViewPort &vp : views) {
    // Each caller owns its region, as each of the host's canvases does.
    const wxRegion region(0, 0, vp.pix_width, vp.pix_height);
    out.push_back(bitmapBytes(chart.RenderRegionView(vp, region)));
  }
  return out;
}

std::vector<Bytes> bitsAll(PlugInChartBase &chart, const std::vector<BitsRequest> &requests) {
  std::vector<Bytes> out;
  for (BitsRequest r : requests) {
    Bytes bits(size_t(r.source.width) * r.source.height * 3, 0xAB);
    if (!chart.GetChartBits(r.source, bits.data(), r.subSample)) bits.clear();
    out.push_back(bits);
  }
  return out;
}

struct ChartCase {
  const char *name;
  bapfix::MercatorChartOptions options;
};

std::vector<ChartCase> chartCases() {
  std::vector<ChartCase> cases(4);
  cases[0] = {"wide", {}};
  cases[1].name = "tall seven-bit";
  cases[1].options.width = 300;
  cases[1].options.height = 700;
  cases[1].options.bitsPerPixel = 7;
  cases[2].name = "three-bit with stored polynomials";
  cases[2].options.width = 900;
  cases[2].options.height = 400;
  cases[2].options.bitsPerPixel = 3;
  cases[2].options.storedPolynomials = true;
  cases[3].name = "other datum";
  cases[3].options.width = 512;
  cases[3].options.height = 512;
  cases[3].options.datum = "EUROPEAN DATUM 1950";
  return cases;
}

// What one thread alone gets from a freshly opened chart.
struct Reference {
  std::string path;
  std::vector<PlugIn_ViewPort> views;
  std::vector<BitsRequest> requests;
  std::vector<Bytes> rendered;
  std::vector<Bytes> bits;
};

class ChartThreadsTest : public LoadedPlugin {
 protected:
  void SetUp() override {
    LoadedPlugin::SetUp();
    if (HasFatalFailure()) return;
    for (const ChartCase &c : chartCases()) {
      Reference ref;
      ref.path = writeChart(bapfix::makeMercatorChart(c.options),
                            "c" + std::to_string(m_refs.size()) + ".BAP");
      std::unique_ptr<PlugInChartBase> chart = open(ref.path);
      ASSERT_NE(chart, nullptr) << c.name;
      ref.views = viewSequence(*chart);
      ref.requests = bitsRequests(*chart);
      ref.rendered = renderAll(*chart, ref.views);
      ref.bits = bitsAll(*chart, ref.requests);
      for (const Bytes &b : ref.bits) ASSERT_FALSE(b.empty()) << c.name;
      m_refs.push_back(ref);
    }
  }
  std::vector<Reference> m_refs;
};

constexpr int kRounds = 3;
// The host's day, dusk and night schemes.
constexpr int kSchemes[] = {1, 2, 3};

TEST_F(ChartThreadsTest, DifferentChartsOpenedAndDrawnOnEightThreadsMatchOneThread) {
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0}, failedOpens{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const Reference &ref = m_refs[t % m_refs.size()];
      std::unique_ptr<PlugInChartBase> chart = open(ref.path);
      if (!chart) {
        failedOpens++;
        return;
      }
      for (int round = 0; round < kRounds; ++round) {
        if (renderAll(*chart, ref.views) != ref.rendered) mismatches++;
        if (bitsAll(*chart, ref.requests) != ref.bits) mismatches++;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(failedOpens, 0);
  EXPECT_EQ(mismatches, 0);
}

// The engine's promise for one chart: GetChartBits may run on any number of
// threads while the host draws the chart on its own thread; row decoding is
// never shared between them.
TEST_F(ChartThreadsTest, OneChartReadOnSixThreadsWhileItIsDrawnMatchesOneThread) {
  for (const Reference &ref : m_refs) {
    SCOPED_TRACE(ref.path);
    std::unique_ptr<PlugInChartBase> chart = open(ref.path);
    ASSERT_NE(chart, nullptr);
    std::atomic<int> mismatches{0};
    std::atomic<bool> drawing{true};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t) {
      readers.emplace_back([&, t] {
        // Each reader starts at another request so that they overlap.
        std::vector<BitsRequest> mine = ref.requests;
        std::rotate(mine.begin(), mine.begin() + t % mine.size(), mine.end());
        std::vector<Bytes> expected = ref.bits;
        std::rotate(expected.begin(), expected.begin() + t % expected.size(), expected.end());
        for (int round = 0; round < kRounds || drawing; ++round)
          if (bitsAll(*chart, mine) != expected) mismatches++;
      });
    }
    for (int round = 0; round < kRounds; ++round)
      if (renderAll(*chart, ref.views) != ref.rendered) mismatches++;
    drawing = false;
    for (std::thread &t : readers) t.join();
    EXPECT_EQ(mismatches, 0);
  }
}

// Renders of one chart from several threads at once are taken one after the
// other under the chart's lock; the bitmap each returns is the chart's own
// and lasts only until the next render, so reading it is the host's business
// (it draws a chart from one thread). What the engine owes: its caches stay
// whole, and a render afterwards is the one a single thread gets.
TEST_F(ChartThreadsTest, RendersOfOneChartOnFourThreadsAtOnceLeaveItsCachesWhole) {
  const Reference &ref = m_refs[0];
  std::unique_ptr<PlugInChartBase> chart = open(ref.path);
  ASSERT_NE(chart, nullptr);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round)
        for (const PlugIn_ViewPort &vp : ref.views) {
          const wxRegion region(0, 0, vp.pix_width, vp.pix_height);
          chart->RenderRegionView(vp, region);
        }
    });
  }
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round)
      if (bitsAll(*chart, ref.requests) != ref.bits) mismatches++;
  });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(renderAll(*chart, ref.views), ref.rendered);
}

// The colour scheme changes while other threads read the chart's bits: each
// read is wholly of one scheme, never a mixture.
TEST_F(ChartThreadsTest, ColourSchemeChangesWhileReadingGiveWholeImagesOfOneScheme) {
  const Reference &ref = m_refs[0];
  std::unique_ptr<PlugInChartBase> chart = open(ref.path);
  ASSERT_NE(chart, nullptr);
  std::vector<Bytes> schemes;
  for (int cs : kSchemes) {
    chart->SetColorScheme(cs, true);
    schemes.push_back(bitsAll(*chart, {ref.requests[0]})[0]);
  }
  ASSERT_NE(schemes[0], schemes[2]);
  std::atomic<int> mixed{0};
  std::atomic<bool> switching{true};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (switching) {
        const Bytes bits = bitsAll(*chart, {ref.requests[0]})[0];
        if (std::find(schemes.begin(), schemes.end(), bits) == schemes.end()) mixed++;
      }
    });
  }
  for (int k = 0; k < 30; ++k) {
    chart->SetColorScheme(kSchemes[k % 3], true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  switching = false;
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(mixed, 0);
}

using ChartsOpenedTogetherTest = LoadedPlugin;

// The first charts of a session open together: no server answers yet, so
// every thread's Init goes through validate_server at the same moment.
TEST_F(ChartsOpenedTogetherTest, EightChartsOpenAtOnceBeforeAnyServerRuns) {
  std::vector<std::string> paths;
  for (const ChartCase &c : chartCases())
    paths.push_back(writeChart(bapfix::makeMercatorChart(c.options),
                               std::string("t") + std::to_string(paths.size()) + ".BAP"));
  std::vector<std::thread> threads;
  std::atomic<int> failedOpens{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::unique_ptr<PlugInChartBase> chart = open(paths[t % paths.size()]);
      if (!chart || chart->GetSize_X() <= 0) failedOpens++;
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(failedOpens, 0);
  // One server for the host process, not one per thread that found none;
  // its pipe name starts with "OCPN_KAV", our process id and "_".
  const std::string pipeName = "OCPN_KAV" + std::to_string(getpid()) + "_";
  size_t ours = 0;
  for (long pid : processesWithArgument(pipeName))
    ours += kavtest::runsInRuntimeDir(pid, m_runtime.path());
  EXPECT_EQ(ours, 1u);
  // The host's log tells how many were started.
  wxLog::FlushActive();
  std::ifstream log(m_runtime.path() + "/data/kavhost.log");
  size_t starts = 0;
  for (std::string line; std::getline(log, line);)
    starts += line.find("kav_pi: starting serverd utility") != std::string::npos;
  EXPECT_EQ(starts, 1u);
}

}  // namespace
}  // namespace faults
