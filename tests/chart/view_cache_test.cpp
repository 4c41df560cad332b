// The view cache's answers checked against fresh renders: pans with a region
// that leaves out the strip coming into view, vertical pans at factors 3 and
// 4 (by whole steps and snapped by AdjustVP), a source that rounds to
// nothing, and an immediate scheme change at a view scale of exactly 1.0.
#include "chart_fixture.h"
#include "chart_helpers.h"

using namespace charttest;

namespace {

std::vector<unsigned char> renderBytes(TestChart &chart, const PlugIn_ViewPort &vp,
                                       const wxRegion &region) {
  return bitmapBytes(chart.RenderRegionView(vp, region));
}

std::vector<unsigned char> renderWhole(TestChart &chart, const PlugIn_ViewPort &vp) {
  return renderBytes(chart, vp, wxRegion(0, 0, vp.pix_width, vp.pix_height));
}

// Whether the last render's trace holds the line.
bool traced(const std::string &trace, const char *line) {
  return trace.find(line) != std::string::npos;
}

}  // namespace

class ViewCacheTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    m_path = write(bapfix::makeMercatorChart(), "cache.BAP");
    m_chart = fresh();
    m_ppm = m_chart->model().pix_per_metre;
  }
  std::unique_ptr<TestChart> fresh() {
    std::unique_ptr<TestChart> chart(new TestChart);
    EXPECT_EQ(0, chart->Init(m_path, 0));
    return chart;
  }
  PlugIn_ViewPort view(double cx, double cy, double factor, int w = 200, int h = 150) {
    return viewOn(*m_chart, m_ppm, cx, cy, w, h, factor);
  }
  // What a chart that never drew anything before shows for the view.
  std::vector<unsigned char> freshRender(const PlugIn_ViewPort &vp) {
    std::unique_ptr<TestChart> other = fresh();
    return renderWhole(*other, vp);
  }
  std::string tracedRender(const PlugIn_ViewPort &vp, std::vector<unsigned char> *pixels) {
    m_chart->m_debug_trace = 1;
    testing::internal::CaptureStdout();
    *pixels = renderWhole(*m_chart, vp);
    fflush(stdout);
    m_chart->m_debug_trace = 0;
    return testing::internal::GetCapturedStdout();
  }

  std::string m_path;
  std::unique_ptr<TestChart> m_chart;
  double m_ppm = 0;
};

// A host drawing overlapping charts passes only part of the view; the
// strips that a pan brings in must be drawn all the same, or a later call
// for the same view with a larger region gets stale rows.
TEST_F(ViewCacheTest, APanWithAPartialRegionLeavesNoStaleRows) {
  const struct {
    double dx, dy;
    wxRect part;  // the region of the pan, away from the exposed strips
  } cases[] = {{0, 6, wxRect(0, 0, 200, 60)},
               {0, -8, wxRect(0, 100, 200, 50)},
               {6, 4, wxRect(0, 0, 120, 100)},
               {-4, -6, wxRect(80, 60, 120, 90)}};
  for (const auto &c : cases) {
    m_chart = fresh();
    const PlugIn_ViewPort before = view(300.25, 200.25, 2),
                          after = view(300.25 + c.dx, 200.25 + c.dy, 2);
    renderWhole(*m_chart, before);
    m_chart->m_debug_trace = 1;
    testing::internal::CaptureStdout();
    renderBytes(*m_chart, after, wxRegion(c.part));
    const std::string trace = testing::internal::GetCapturedStdout();
    m_chart->m_debug_trace = 0;
    EXPECT_TRUE(traced(trace, "    GVUC Using raster data cache\n")) << c.dx << "," << c.dy;
    EXPECT_TRUE(renderWhole(*m_chart, after) == freshRender(after)) << c.dx << "," << c.dy;
  }
}

// Pans down and up by whole steps at factors 3 and 4 move the cached rows
// and draw the rows that came into view.
TEST_F(ViewCacheTest, VerticalPansAtFactorsThreeAndFour) {
  for (int factor : {3, 4})
    for (int steps : {1, 5, -2, -7}) {
      m_chart = fresh();
      const double dy = steps * factor;
      const PlugIn_ViewPort before = view(320.25, 240.25, factor, 100, 80);
      const PlugIn_ViewPort after = view(320.25, 240.25 + dy, factor, 100, 80);
      wxRect s0, s1;
      m_chart->ComputeSourceRectangle(before, &s0);
      m_chart->ComputeSourceRectangle(after, &s1);
      ASSERT_EQ(int(dy), s1.y - s0.y);
      renderWhole(*m_chart, before);
      std::vector<unsigned char> panned;
      const std::string trace = tracedRender(after, &panned);
      EXPECT_TRUE(traced(trace, "    GVUC Using raster data cache\n")) << factor << " " << steps;
      EXPECT_TRUE(panned == freshRender(after)) << factor << " " << steps;
    }
}

// A pan by a number of chart rows one more or one less than whole steps is
// snapped by AdjustVP: the centre moves north for a pan down (south for one
// up) by the row left over, the source lies on the cache's grid again, and
// the render reuses the cache with the pixels of a fresh render. (The step
// is one metre of the chart's mean scale; the fixture's pixels are not
// square, so only a one-row step lands within rounding.)
TEST_F(ViewCacheTest, AdjustVPSnapsVerticalPansAtFactorsThreeAndFour) {
  const struct {
    int factor;
    int rows[4];
  } cases[] = {{3, {7, -7, 4, -4}}, {4, {5, -5, 9, -9}}};
  for (const auto &c : cases)
    for (int rows : c.rows) {
      const int factor = c.factor;
      m_chart = fresh();
      PlugIn_ViewPort last = view(320.25, 240.25, factor, 100, 80);
      renderWhole(*m_chart, last);
      PlugIn_ViewPort proposed = view(320.25, 240.25 + rows, factor, 100, 80);
      const double lat = proposed.clat, lon = proposed.clon;
      ASSERT_TRUE(m_chart->AdjustVP(last, proposed)) << factor << " " << rows;
      EXPECT_EQ(lon, proposed.clon);
      if (rows > 0) {
        EXPECT_GT(proposed.clat, lat) << "north for a pan down";
      } else {
        EXPECT_LT(proposed.clat, lat) << "south for a pan up";
      }
      wxRect r;
      m_chart->ComputeSourceRectangle(proposed, &r);
      EXPECT_EQ(0, (r.y - m_chart->cache_rect.y) % factor) << factor << " " << rows;
      EXPECT_EQ(rows - rows % factor, r.y - m_chart->cache_rect.y) << factor << " " << rows;
      std::vector<unsigned char> panned;
      const std::string trace = tracedRender(proposed, &panned);
      EXPECT_TRUE(traced(trace, "    GVUC Using raster data cache\n")) << factor << " " << rows;
      EXPECT_TRUE(panned == freshRender(proposed)) << factor << " " << rows;
    }
}

// At exactly one chart pixel per view pixel a pan by whole pixels scrolls
// the cached pixels, across the chart's edges too, and shows what a fresh
// chart renders; a factor a hair off 1 magnifies by its own steps and is
// drawn whole.
TEST_F(ViewCacheTest, PansAtFactorOneScrollAndMatchFreshRenders) {
  const struct {
    double factor, cx, cy, dx, dy;
    const char *line;
  } cases[] = {
      {1, 300.25, 200.25, 5, -3, "    GVUC Using raster data cache\n"},
      {1, 300.25, 200.25, -17, 0, "    GVUC Using raster data cache\n"},
      {1, 300.25, 200.25, 0, 11, "    GVUC Using raster data cache\n"},
      {1, 60.25, 30.25, -40, -25, "    GVUC Using raster data cache\n"},
      {1, 600.25, 440.25, 30, 20, "    GVUC Using raster data cache\n"},
      {1.00001, 300.25, 200.25, 5, -3, "    MISS<<<>>>GVUC:  Overzoom\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.factor) + " " + std::to_string(c.dx) + "," +
                 std::to_string(c.dy));
    m_chart = fresh();
    const PlugIn_ViewPort before = view(c.cx, c.cy, c.factor);
    const PlugIn_ViewPort after = view(c.cx + c.dx, c.cy + c.dy, c.factor);
    wxRect s0, s1;
    m_chart->ComputeSourceRectangle(before, &s0);
    m_chart->ComputeSourceRectangle(after, &s1);
    ASSERT_EQ(s1.x - s0.x, int(c.dx));
    ASSERT_EQ(s1.y - s0.y, int(c.dy));
    renderWhole(*m_chart, before);
    std::vector<unsigned char> panned;
    const std::string trace = tracedRender(after, &panned);
    EXPECT_TRUE(traced(trace, c.line)) << trace;
    EXPECT_TRUE(panned == freshRender(after));
  }
}

// A 1 x 1 view at a quarter of native scale has a source of no pixels: it
// is black, whatever the view showed before.
TEST_F(ViewCacheTest, ASourceThatRoundsToNothingIsBlack) {
  const PlugIn_ViewPort tiny = view(320.25, 240.25, 0.25, 1, 1);
  wxRect s;
  m_chart->ComputeSourceRectangle(tiny, &s);
  ASSERT_EQ(0, s.width);
  EXPECT_EQ(renderWhole(*m_chart, tiny), std::vector<unsigned char>(3, 0)) << "a new view";

  const PlugIn_ViewPort shown = view(320.25, 240.25, 1, 1, 1);
  ASSERT_NE(renderWhole(*m_chart, shown), std::vector<unsigned char>(3, 0));
  EXPECT_EQ(renderWhole(*m_chart, tiny), std::vector<unsigned char>(3, 0))
      << "after a coloured one";
}

// 1.0 is the view scale that marks a scheme change; a host may draw at
// exactly that scale, and the night render must still be the night one.
TEST_F(ChartTest, ImmediateSchemeChangeAtAViewScaleOfOne) {
  // About nine chart pixels a metre: a view at 1.0 pixel a metre lies on
  // the cache path.
  bapfix::MercatorChartOptions options;
  options.north = 50.3006, options.south = 50.3, options.west = -4.2, options.east = -4.199;
  const std::string path = write(bapfix::makeMercatorChart(options), "fine.BAP");
  auto open = [&] {
    std::unique_ptr<TestChart> chart(new TestChart);
    EXPECT_EQ(0, chart->Init(path, 0));
    return chart;
  };
  std::unique_ptr<TestChart> chart = open();
  ASSERT_GT(chart->model().pix_per_metre, 2);
  PlugIn_ViewPort vp = viewOn(*chart, chart->model().pix_per_metre, 320.25, 240.25, 40, 30, 1);
  vp.view_scale_ppm = 1.0;
  const std::vector<unsigned char> day = renderWhole(*chart, vp);
  chart->SetColorScheme(3, true);
  const std::vector<unsigned char> night = renderWhole(*chart, vp);

  std::unique_ptr<TestChart> other = open();
  other->SetColorScheme(3, false);
  EXPECT_TRUE(night == renderWhole(*other, vp));
  EXPECT_NE(day, night);
}

namespace {

// The pixels of `bytes` (a w-wide view) inside `part`, row by row.
std::vector<unsigned char> partOf(const std::vector<unsigned char> &bytes, int w,
                                  const wxRect &part) {
  std::vector<unsigned char> out;
  for (int y = part.y; y <= part.GetBottom(); ++y) {
    const auto row = bytes.begin() + (ptrdiff_t(y) * w + part.x) * 3;
    out.insert(out.end(), row, row + ptrdiff_t(part.width) * 3);
  }
  return out;
}

struct PanStep {
  int dx, dy;   // view pixels from the step before
  wxRect part;  // the region asked
};

}  // namespace

// A chart whose patch is part of the view keeps only that part: the next
// frame moves what it still needs and draws the rest. Each step's region
// must show what a whole render of its view shows there, and the cache a
// whole render's pixels when the whole view is asked at the end: many small
// steps, steps that cross the patch's edge or leave it behind, a patch that
// shrinks and grows again, at factors 1, 2 and 4 and magnified two and four
// times (steps of whole chart pixels), the first view drawn whole or for
// its patch alone (then smaller than half the view).
TEST_F(ViewCacheTest, APatchPannedKeepsAndDrawsOnlyWhatItNeeds) {
  const wxRect left(0, 0, 90, 150), corner(120, 90, 80, 60), middle(40, 30, 120, 90),
      whole(0, 0, 200, 150);
  const struct {
    const char *name;
    double factor;
    bool firstWhole;
    std::vector<PanStep> steps;
  } cases[] = {
      {"many small steps", 2, true,
       {{1, 0, left}, {1, 1, left}, {2, 1, left}, {1, -1, left}, {-3, 2, left}, {2, 2, left},
        {1, 0, left}, {0, 1, left}, {-1, -1, left}, {3, 0, left}, {1, 2, left}, {2, -2, left}}},
      {"steps across the patch's edge", 2, false,
       {{40, 10, left}, {-70, 0, left}, {85, -20, left}, {95, 0, left}, {-10, 150, left}}},
      {"a patch that shrinks and grows", 4, true,
       {{3, 2, middle}, {2, 1, corner}, {-4, 3, corner}, {1, 1, whole}, {5, -2, corner},
        {-2, -2, middle}, {3, 1, whole}}},
      {"a small patch first, at one chart pixel per view pixel", 1, false,
       {{5, 3, corner}, {-7, 2, corner}, {4, -6, middle}, {-9, 0, left}, {6, 6, whole}}},
      {"magnified twice, by whole chart pixels", 0.5, true,
       {{2, 0, left}, {2, 2, left}, {-4, 6, middle}, {8, -2, corner}, {-2, -2, whole}}},
      {"magnified four times, a small patch first", 0.25, false,
       {{4, 4, corner}, {-8, 0, corner}, {12, -4, middle}, {-4, 8, whole}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    m_chart = fresh();
    double cx = 400.25, cy = 260.25;
    const wxRect first = c.firstWhole ? whole : c.steps[0].part;
    renderBytes(*m_chart, view(cx, cy, c.factor), wxRegion(first));
    bool cached = false;
    for (size_t k = 0; k < c.steps.size(); ++k) {
      const PanStep &step = c.steps[k];
      cx += step.dx * c.factor;
      cy += step.dy * c.factor;
      const PlugIn_ViewPort vp = view(cx, cy, c.factor);
      m_chart->m_debug_trace = 1;
      testing::internal::CaptureStdout();
      const std::vector<unsigned char> drawn = renderBytes(*m_chart, vp, wxRegion(step.part));
      fflush(stdout);
      const std::string trace = testing::internal::GetCapturedStdout();
      cached = cached || traced(trace, "    GVUC Using raster data cache\n");
      m_chart->m_debug_trace = 0;
      EXPECT_TRUE(partOf(drawn, 200, step.part) == partOf(freshRender(vp), 200, step.part))
          << "step " << k;
    }
    EXPECT_TRUE(cached) << "no step moved the cache";
    const PlugIn_ViewPort last = view(cx, cy, c.factor);
    EXPECT_TRUE(renderWhole(*m_chart, last) == freshRender(last));
  }
}
