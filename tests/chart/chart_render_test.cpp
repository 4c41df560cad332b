// Rendering views: whole renders at the three kinds of scale, the view
// cache's reuse and pixel moves (checked against fresh renders), the region
// helpers, and rendering beside GetChartBits on another thread.
#include <thread>

#include "chart_fixture.h"
#include "chart_helpers.h"

using namespace charttest;

namespace {

// One render's RGB bytes, row by row, with the trace text that tells which drawing path was taken.
struct Rendered {
  std::vector<unsigned char> pixels;
  std::string trace;
};

// Draws the whole view as a single rectangle with tracing on. Googletest allows one stdout capture
// at a time, so this must not be called while a test holds its own.
Rendered render(TestChart &chart, const PlugIn_ViewPort &vp) {
  chart.m_debug_trace = 1;
  testing::internal::CaptureStdout();
  const wxRegion region(0, 0, vp.pix_width, vp.pix_height);
  wxBitmap &bitmap = chart.RenderRegionView(vp, region);
  fflush(stdout);
  Rendered out;
  out.trace = testing::internal::GetCapturedStdout();
  // RenderRegionView hands back a reference to a bitmap, so the bytes are copied here and stay
  // comparable after later renders.
  out.pixels = bitmapBytes(bitmap);
  return out;
}

}  // namespace

class RenderTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    m_spec = bapfix::makeMercatorChart();
    m_path = write(m_spec, "render.BAP");
    m_chart = fresh();
    m_ppm = m_chart->model().pix_per_metre;
    m_day = expectedPixels(m_spec, "DAY");
  }
  std::unique_ptr<TestChart> fresh() {
    std::unique_ptr<TestChart> chart(new TestChart);
    EXPECT_EQ(0, chart->Init(m_path, 0));
    return chart;
  }
  // The DAY colour of chart pixel (x, y), channel c.
  int day(int x, int y, int c) const {
    return m_day[(size_t(y) * m_spec.image.width + x) * 3 + c];
  }

 public:
  // View pixel (i, j), channel c, of a view whose source is s, by hand: the
  // mean of the 2 x 2 block, the block's first pixel at 16, the pixel under
  // it at 0.5.
  int averaged(const wxRect &s, int i, int j, int c) const {
    // Rows go with i and y, columns with j and x; a view pixel's block starts two chart pixels
    // after its neighbour's.
    const int x = s.x + 2 * j, y = s.y + 2 * i;
    // The integer division drops the remainder: 10, 11, 11 and 11 sum to 43 and give 10.
    return (day(x, y, c) + day(x + 1, y, c) + day(x, y + 1, c) + day(x + 1, y + 1, c)) / 4;
  }
  int subsampled(const wxRect &s, int i, int j, int c) const {
    return day(s.x + 16 * j, s.y + 16 * i, c);
  }
  int replicated(const wxRect &s, int i, int j, int c) const {
    // Halving rounds down, so view columns 0 and 1 both show chart column s.x, and columns 2 and 3
    // show s.x + 1.
    return day(s.x + j / 2, s.y + i / 2, c);
  }

 protected:
  // The centre is in chart pixels and the factor is chart pixels per view pixel. The tests'
  // quarter-pixel centres keep the source's edges away from both whole and half pixels, so a tiny
  // floating point error cannot change the source rectangle.
  PlugIn_ViewPort view(double cx, double cy, int w, int h, double factor) {
    return viewOn(*m_chart, m_ppm, cx, cy, w, h, factor);
  }
  wxRect sourceOf(const PlugIn_ViewPort &vp) {
    wxRect r;
    m_chart->ComputeSourceRectangle(vp, &r);
    return r;
  }

  bapfix::BapDraft m_spec;
  std::string m_path;
  std::unique_ptr<TestChart> m_chart;
  double m_ppm = 0;
  std::vector<unsigned char> m_day;
};

// The three kinds of scale, each rendered whole on a fresh chart: box
// averages at 2, subsampling through the cache path at 16 (beyond the
// smoothing limit), pixel replication when magnified (through the cache
// path too, as a power of two).
TEST_F(RenderTest, WholeViewsAverageSubsampleOrReplicateByTheirFactor) {
  using Expected = int (RenderTest::*)(const wxRect &s, int i, int j, int c) const;
  const struct {
    const char *name;
    double cx, cy;
    int w, h;
    double factor;
    wxRect source;
    const char *trace;
    bool cacheValid;
    Expected pixel;
  } cases[] = {
      {"factor 2", 320.25, 240.25, 320, 240, 2, wxRect(0, 0, 640, 480),
       "  Render Region By GVUC\n", true, &RenderTest::averaged},
      {"factor 16", 320.25, 240.25, 40, 30, 16, wxRect(0, 0, 640, 480),
       "  Render Region By GVUC\n", true, &RenderTest::subsampled},
      {"factor 0.5", 100.25, 100.25, 64, 48, 0.5, wxRect(84, 88, 32, 24),
       "  Render Region By GVUC\n", true, &RenderTest::replicated},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    m_chart = fresh();
    const PlugIn_ViewPort vp = view(c.cx, c.cy, c.w, c.h, c.factor);
    const wxRect s = sourceOf(vp);
    ASSERT_EQ(c.source, s);
    const Rendered r = render(*m_chart, vp);
    EXPECT_NE(std::string::npos, r.trace.find(c.trace));
    ASSERT_EQ(size_t(c.w) * c.h * 3, r.pixels.size());
    for (int i = 0; i < c.h; i++)
      for (int j = 0; j < c.w; j++)
        for (int k = 0; k < 3; k++)
          ASSERT_EQ((this->*c.pixel)(s, i, j, k), r.pixels[(size_t(i) * c.w + j) * 3 + k])
              << i << "," << j;
    EXPECT_EQ(c.cacheValid, m_chart->m_cache_valid);
  }
}

TEST_F(RenderTest, SameViewTwiceUsesTheCurrentCache) {
  const PlugIn_ViewPort vp = view(300.25, 200.25, 200, 150, 2);
  const Rendered first = render(*m_chart, vp);
  const Rendered second = render(*m_chart, vp);
  EXPECT_NE(std::string::npos, second.trace.find("  Using Current PixelCache\n"));
  EXPECT_EQ(first.pixels, second.pixels);
}

// A pan must give exactly what a fresh chart renders for the new view.
TEST_F(RenderTest, PansMatchFreshRenders) {
  // At factor 2 an even move is a whole number of view pixels (4 is 2), so the overlap can be
  // copied from the cache. A move of 7 or 3 lands on half a view pixel and must be reported as a
  // mismatch on its axis.
  struct Case {
    double dx, dy;
    const char *line;
  } cases[] = {
      {4, -6, "    GVUC Using raster data cache\n"},
      {-10, 8, "    GVUC Using raster data cache\n"},
      {0, 2, "    GVUC Using raster data cache\n"},
      {7, 0, "   MISS<<<>>>GVUC: x mismatch\n"},
      {0, 3, "   MISS<<<>>>GVUC: y mismatch\n"},
  };
  for (const Case &c : cases) {
    m_chart = fresh();
    const PlugIn_ViewPort before = view(300.25, 200.25, 200, 150, 2);
    const PlugIn_ViewPort after = view(300.25 + c.dx, 200.25 + c.dy, 200, 150, 2);
    const wxRect s0 = sourceOf(before), s1 = sourceOf(after);
    // Guards the table: the centres pass through latitude and longitude, and the sources must
    // still differ by exactly the intended pixels.
    ASSERT_EQ(int(c.dx), s1.x - s0.x);
    ASSERT_EQ(int(c.dy), s1.y - s0.y);
    // Only fills the cache that the pan then starts from.
    render(*m_chart, before);
    const Rendered panned = render(*m_chart, after);
    EXPECT_NE(std::string::npos, panned.trace.find(c.line)) << c.dx << "," << c.dy;
    std::unique_ptr<TestChart> other = fresh();
    EXPECT_TRUE(panned.pixels == render(*other, after).pixels) << c.dx << "," << c.dy;
    // Whether the pixels were reused or drawn anew, the cache must now describe the new view, or
    // the next pan would start from the wrong place.
    EXPECT_EQ(s1, m_chart->cache_rect);
  }
}

TEST_F(RenderTest, CacheMissesRenderWhole) {
  const PlugIn_ViewPort a = view(300.25, 200.25, 200, 150, 2.5);
  render(*m_chart, a);
  // Ten chart pixels are exactly four view pixels at 2.5, so it is the fractional factor that
  // rules out reuse here, not the distance.
  const Rendered r = render(*m_chart, view(310.25, 200.25, 200, 150, 2.5));
  EXPECT_NE(std::string::npos, r.trace.find("   MISS<<<>>>GVUC: Not digital scale test 1\n"));

  // Refills the cache at an integer factor, which leaves the changed width as the reason for the
  // next miss.
  render(*m_chart, view(300.25, 200.25, 200, 150, 2));
  const Rendered resized = render(*m_chart, view(304.25, 200.25, 100, 150, 2));
  EXPECT_NE(std::string::npos, resized.trace.find("    MISS<<<>>>GVUC:  Cache NOk\n"));
  EXPECT_EQ(size_t(100 * 150 * 3), resized.pixels.size());
}

TEST_F(RenderTest, ImmediateSchemeChangeRendersAfresh) {
  // At factor 16 the source starts at chart pixel (0, 0) and nothing is averaged, so the first
  // view byte can be compared directly with the first byte of the palette's expected pixels.
  const PlugIn_ViewPort vp = view(320.25, 240.25, 40, 30, 16);
  const Rendered dayView = render(*m_chart, vp);
  m_chart->SetColorScheme(3, true);
  const Rendered night = render(*m_chart, vp);
  EXPECT_EQ(std::string::npos, night.trace.find("Using Current PixelCache"));
  const std::vector<unsigned char> ngt = expectedPixels(m_spec, "NGT");
  EXPECT_EQ(ngt[0], night.pixels[0]);
  EXPECT_NE(dayView.pixels, night.pixels);
}

TEST_F(RenderTest, ValidCanvasRegion) {
  wxRegion region;
  m_chart->GetValidCanvasRegion(view(320.25, 240.25, 100, 80, 2), &region);
  EXPECT_EQ(wxRect(0, 0, 100, 80), region.GetBox());
  // The view's left half lies west of the chart.
  m_chart->GetValidCanvasRegion(view(0.25, 240.25, 100, 80, 2), &region);
  // The source starts at 0.25 - 100 = -99.75, so the chart's west edge falls 99.75 / 2 view pixels
  // in, at column 50.
  EXPECT_EQ(wxRect(50, 0, 50, 80), region.GetBox());
}

TEST_F(RenderTest, WouldRenderChange) {
  const PlugIn_ViewPort vp = view(300.25, 200.25, 200, 150, 2);
  // Before any rendering even an identical view counts as a change.
  EXPECT_TRUE(m_chart->WouldRenderChange(vp, vp));
  render(*m_chart, vp);
  EXPECT_FALSE(m_chart->WouldRenderChange(vp, vp));
  EXPECT_TRUE(m_chart->WouldRenderChange(vp, view(310.25, 200.25, 200, 150, 2)));
  PlugIn_ViewPort zoomed = vp;
  // One part in ten million: a scale this close must still count as different.
  zoomed.view_scale_ppm *= 1.0000001;
  EXPECT_TRUE(m_chart->WouldRenderChange(vp, zoomed));
}

TEST_F(RenderTest, RenderingBesideGetChartBits) {
  const int w = m_spec.image.width, h = m_spec.image.height;
  // The reader fetches the whole chart again and again while this thread pans. A failed ASSERT
  // ends only the lambda, and the loop below still finishes.
  std::thread reader([&] {
    std::vector<unsigned char> bits(size_t(w) * h * 3);
    wxRect all(0, 0, w, h);
    for (int k = 0; k < 20; k++) {
      ASSERT_TRUE(m_chart->GetChartBits(all, bits.data(), 1));
      ASSERT_TRUE(bits == m_day);
    }
  });
  const wxRegion region(0, 0, 100, 80);
  // Each step of two chart pixels moves the view by one pixel, so the renders keep changing the
  // cache; only the reader's bytes are checked.
  for (int k = 0; k < 20; k++)
    m_chart->RenderRegionView(view(200.25 + 2 * k, 200.25, 100, 80, 2), region);
  // Needed before the test returns: the lambda refers to local variables, and destroying a
  // std::thread that was not joined terminates the program.
  reader.join();
}

TEST_F(RenderTest, SeveralRectanglesAtAnOddScaleAreDrawnOneByOne) {
  const PlugIn_ViewPort vp = view(300.25, 200.25, 200, 150, 2.5);
  wxRegion region;
  // The squares run down the diagonal without touching, so the region keeps them apart; with the
  // one added below they make the six in the trace.
  for (int k = 0; k < 5; k++) region.Union(wxRect(k * 40, k * 30, 20, 20));
  // A rectangle the host reaches beyond the view is drawn only inside it.
  region.Union(wxRect(190, 140, 100, 100));
  m_chart->m_debug_trace = 1;
  testing::internal::CaptureStdout();
  const std::vector<unsigned char> pixels = bitmapBytes(m_chart->RenderRegionView(vp, region));
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, trace.find("   RenderRegion by rect iterator   n_rect: 6\n")) << trace;
  EXPECT_FALSE(m_chart->m_cache_valid);
  ASSERT_EQ(size_t(200 * 150 * 3), pixels.size());
  // Nearest chart pixels inside the rectangles, at the 2.5 steps of the scale.
  const wxRect s = sourceOf(vp);
  // Steps in 16.16 fixed point: 500 chart pixels over 200 view pixels give 163840, which is 2.5 *
  // 65536. The shift by 16 then drops the fraction, so view column 81 takes the chart pixel 202
  // (from 202.5) past the source's left edge.
  const int64_t xStep = (int64_t(s.width) << 16) / 200, yStep = (int64_t(s.height) << 16) / 150;
  // Rows 60 to 79 and columns 80 to 99 are the third square, k = 2.
  for (int i = 60; i < 80; i++)
    for (int j = 80; j < 100; j++) {
      const int cx = int((int64_t(s.x) * 65536 + j * xStep) >> 16);
      const int cy = int((i * yStep) >> 16) + s.y;
      for (int c = 0; c < 3; c++)
        ASSERT_EQ(day(cx, cy, c), pixels[(size_t(i) * 200 + j) * 3 + c]) << i << "," << j;
    }
}

// A region that covers little of the view is drawn only in its rectangles,
// whatever their number: on a fresh chart everything outside them stays
// black, and inside them the pixels are those of the whole view (by hand:
// the 2 x 2 means at factor 2). A region that covers half the view or more
// is drawn whole. The cache keeps the view, or the one rectangle drawn, for
// a pan to move; scattered rectangles leave it nothing.
TEST_F(RenderTest, SmallRegionsAreDrawnOnlyInTheirRectangles) {
  auto rects = [](std::initializer_list<wxRect> list) { return std::vector<wxRect>(list); };
  std::vector<wxRect> many;
  for (int k = 0; k < 24; ++k) many.push_back(wxRect(10 + 3 * k, 20 + 2 * k, 3, 2));
  const struct {
    const char *name;
    double factor;
    std::vector<wxRect> parts;
    bool whole;
  } cases[] = {
      {"one small rectangle", 2, rects({wxRect(30, 40, 25, 17)}), false},
      {"two corners", 2, rects({wxRect(0, 0, 20, 15), wxRect(170, 130, 30, 20)}), false},
      {"twenty-four rectangles", 2, many, false},
      {"beyond the smoothing limit", 16, rects({wxRect(5, 5, 50, 40)}), false},
      {"at one chart pixel per view pixel", 1, rects({wxRect(100, 10, 60, 40)}), false},
      {"a rectangle past the view's edge", 4, rects({wxRect(150, 100, 500, 500)}), false},
      {"half the view", 2, rects({wxRect(0, 0, 100, 150)}), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const PlugIn_ViewPort vp = view(320.25, 240.25, 200, 150, c.factor);
    wxRegion region;
    for (const wxRect &r : c.parts) region.Union(r);
    std::unique_ptr<TestChart> whole = fresh();
    const Rendered all = render(*whole, vp);
    std::unique_ptr<TestChart> chart = fresh();
    const std::vector<unsigned char> drawn = bitmapBytes(chart->RenderRegionView(vp, region));
    ASSERT_EQ(drawn.size(), all.pixels.size());
    const wxRect s = sourceOf(vp);
    for (int i = 0; i < 150; ++i)
      for (int j = 0; j < 200; ++j) {
        const size_t at = (size_t(i) * 200 + j) * 3;
        const std::vector<unsigned char> pixel(drawn.begin() + long(at), drawn.begin() + long(at) + 3);
        const std::vector<unsigned char> expected(all.pixels.begin() + long(at),
                                                  all.pixels.begin() + long(at) + 3);
        if (c.whole || region.Contains(j, i) == wxInRegion) {
          ASSERT_EQ(pixel, expected) << i << "," << j;
          if (c.factor == 2) {
            for (int k = 0; k < 3; ++k) ASSERT_EQ(pixel[size_t(k)], averaged(s, i, j, k));
          }
        } else {
          ASSERT_EQ(pixel, std::vector<unsigned char>(3, 0))
              << "drawn outside the region at " << i << "," << j;
        }
      }
    EXPECT_EQ(chart->m_cache_valid, c.whole || c.parts.size() == 1);
    if (chart->m_cache_valid) {
      EXPECT_EQ(chart->m_cache_part,
                c.whole ? wxRect(0, 0, 200, 150) : c.parts[0].Intersect(wxRect(0, 0, 200, 150)));
    }
  }
}
