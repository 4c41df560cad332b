// What the chart engine tests share: a private runtime folder and the real
// kavserverd of the build, chart files written by the fixture library, and
// a chart class that lets a test look at the engine's state.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include <memory>

#include "bap_writer.h"
#include "chart_engine.h"
#include "chart_viewports.h"
#include "chart_xtr1.h"
#include "log_recorder.h"
#include "server_supervisor.h"

// The engine with its state open to the tests.
class TestChart : public ChartXTR1 {
 public:
  using ChartXTR1::cache_rect;
  using ChartXTR1::m_cache_part;
  using ChartXTR1::m_cache_valid;
  using ChartXTR1::m_color_scheme;
  using ChartXTR1::placeView;
  using ChartXTR1::m_debug_trace;
};

class ChartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static wxInitializer init;
    char pattern[] = "/tmp/kav-chart-test-XXXXXX";
    s_dir = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", s_dir.c_str(), 1);
    s_supervisor = new SupervisorState(wxString("\"") + KAV_PLUGIN_DIR + "/kavserverd\"");
    setSupervisorPauseMs(50);
  }
  static void TearDownTestSuite() {
    shutdown_server();
    delete s_supervisor;
    s_supervisor = nullptr;
    std::string command = "rm -rf '" + s_dir + "'";
    if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << s_dir;
  }
  void SetUp() override { m_oldLog = wxLog::SetActiveTarget(&m_log); }
  void TearDown() override { wxLog::SetActiveTarget(m_oldLog); }

  std::string write(const bapfix::BapDraft &draft, const std::string &name) {
    const std::string path = s_dir + "/" + name;
    EXPECT_TRUE(bapfix::writeBap(path, draft));
    return path;
  }
  // A fully opened chart; the test fails when Init does not succeed.
  std::unique_ptr<TestChart> open(const bapfix::BapDraft &draft, const std::string &name,
                                  int flags = 0) {
    std::unique_ptr<TestChart> chart(new TestChart);
    EXPECT_EQ(0, chart->Init(write(draft, name), flags)) << name;
    return chart;
  }

  static std::string s_dir;
  // What the plug-in holds from Init to DeInit, for the suite.
  static inline SupervisorState *s_supervisor = nullptr;
  kavtest::LogRecorder m_log;
  wxLog *m_oldLog = nullptr;
};

// A view of a chart named by its centre.
struct ViewSpec {
  double cx, cy;  // as fractions of the chart's size
  int w, h;
  double factor;
};

// Charts drawn with the plug-in's render threads, which end with each test.
class EngineChartTest : public ChartTest {
 protected:
  void TearDown() override {
    m_engine.reset();
    ChartTest::TearDown();
  }
  // The engine the plug-in holds from Init to DeInit; a new one replaces it.
  void startEngine(const ChartEngineSettings &settings) {
    m_engine = std::make_unique<ChartEngine>(settings);
  }
  std::unique_ptr<ChartEngine> m_engine;
  std::unique_ptr<TestChart> openPath(const std::string &path) {
    std::unique_ptr<TestChart> chart(new TestChart);
    EXPECT_EQ(0, chart->Init(path, 0)) << path;
    return chart;
  }
  // The view moved (dx, dy) chart pixels.
  PlugIn_ViewPort view(TestChart &chart, const ViewSpec &v, double dx = 0, double dy = 0) {
    return kavtest::viewOn(chart, chart.model().pix_per_metre, v.cx * chart.GetSize_X() + 0.25 + dx,
                           v.cy * chart.GetSize_Y() + 0.25 + dy, v.w, v.h, v.factor);
  }
};

inline std::string ChartTest::s_dir;

// The view's centre position and its centre pixel convert into each other,
// after the host has asked for the view's valid region as it does.
inline void expectCentredView(ChartXTR1 &chart, const PlugIn_ViewPort &vp) {
  wxRegion valid;
  chart.GetValidCanvasRegion(vp, &valid);
  int px, py;
  chart.latlong_to_viewpix(vp.clat, vp.clon, vp, &px, &py);
  EXPECT_NEAR(vp.pix_width / 2, px, 1);
  EXPECT_NEAR(vp.pix_height / 2, py, 1);
  double lat, lon;
  chart.viewpix_to_latlong(vp, vp.pix_width / 2, vp.pix_height / 2, &lat, &lon);
  EXPECT_NEAR(vp.clat, lat, 1e-5);
  EXPECT_NEAR(0, std::remainder(vp.clon - lon, 360), 1e-5);
}
