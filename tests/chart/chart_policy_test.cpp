// AdjustVP and thumbnails, on charts opened through the server.
#include "chart_fixture.h"
#include "chart_helpers.h"

using namespace charttest;

class AdjustTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    m_chart = open(bapfix::makeMercatorChart(), "adjust.BAP");
    m_ppm = m_chart->model().pix_per_metre;
  }
  void renderAt(const PlugIn_ViewPort &vp) {
    m_chart->RenderRegionView(vp, wxRegion(0, 0, vp.pix_width, vp.pix_height));
  }
  // (cx, cy) is the chart pixel at the view's centre and factor the chart pixels per view pixel,
  // so at factor 2 the 200 x 150 view spans 400 x 300 chart pixels.
  PlugIn_ViewPort view(double cx, double cy, double factor) {
    return viewOn(*m_chart, m_ppm, cx, cy, 200, 150, factor);
  }
  std::unique_ptr<TestChart> m_chart;
  double m_ppm = 0;
};

TEST_F(AdjustTest, SnapsAPanOntoTheCacheGrid) {
  const PlugIn_ViewPort last = view(300.25, 200.25, 2);
  renderAt(last);
  // A pan of 7 chart pixels is 3.5 view pixels at factor 2, so the cached pixels cannot simply be
  // moved; a shift of 6 makes it 3 whole ones.
  PlugIn_ViewPort proposed = view(307.25, 200.25, 2);
  const double lat = proposed.clat, lon = proposed.clon;
  EXPECT_TRUE(m_chart->AdjustVP(const_cast<PlugIn_ViewPort &>(last), proposed));
  EXPECT_LT(proposed.clon, lon);  // moved west by about one chart pixel
  EXPECT_EQ(lat, proposed.clat);
  wxRect r;
  m_chart->ComputeSourceRectangle(proposed, &r);
  EXPECT_EQ(0, (r.x - m_chart->cache_rect.x) % 2);
}

TEST_F(AdjustTest, LeavesTheViewWhenItCannotHelp) {
  PlugIn_ViewPort last = view(300.25, 200.25, 2);
  // Takes the proposed view by value, so each case starts fresh, but sees last by reference, so
  // the later changes to bValid reach AdjustVP.
  auto unchanged = [&](PlugIn_ViewPort proposed, const char *why) {
    const PlugIn_ViewPort before = proposed;
    EXPECT_FALSE(m_chart->AdjustVP(last, proposed)) << why;
    EXPECT_EQ(before.clat, proposed.clat) << why;
    EXPECT_EQ(before.clon, proposed.clon) << why;
  };
  // Has to run before renderAt, while the chart has no rendered view to align with.
  unchanged(view(307.25, 200.25, 2), "before the first rendering");
  renderAt(last);
  PlugIn_ViewPort outside = view(307.25, 200.25, 2);
  outside.clat += 1;
  unchanged(outside, "outside the coverage");
  last.bValid = false;
  unchanged(view(307.25, 200.25, 2), "invalid last view");
  // Restored so that the remaining cases are refused for their factor alone.
  last.bValid = true;
  unchanged(view(307.25, 200.25, 0.5), "zoomed in");
  unchanged(view(307.25, 200.25, 2.5), "not an integer factor");
}

TEST_F(ChartTest, Thumbnails) {
  bapfix::MercatorChartOptions options;
  options.width = 1000;
  options.height = 800;
  const bapfix::BapDraft draft = bapfix::makeMercatorChart(options);
  auto chart = open(draft, "thumb.BAP");
  wxBitmap *first = chart->GetThumbnail(250, 200, 1);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, chart->GetThumbnail(250, 200, 1));
  const std::vector<unsigned char> pixels = bitmapBytes(*first);
  const std::vector<unsigned char> day = expectedPixels(draft, "DAY");
  // 1000 x 800 at 250 x 200 is a step of 4: thumbnail pixel (j, i) is chart pixel (4j, 4i) itself,
  // not an average.
  for (int i = 0; i < 200; i += 7)
    for (int j = 0; j < 250; j += 5)
      for (int c = 0; c < 3; c++)
        ASSERT_EQ(day[(size_t(i * 4) * 1000 + j * 4) * 3 + c], pixels[(size_t(i) * 250 + j) * 3 + c]);

  // The sides would divide by 5 and 4; the result matches the smaller divisor, so it is wider than
  // asked.
  wxBitmap *square = chart->GetThumbnail(200, 200, 1);
  ASSERT_NE(nullptr, square);
  EXPECT_EQ(250, square->GetWidth());
  EXPECT_EQ(200, square->GetHeight());

  // The chart stays in scheme 2 although the thumbnail is asked for in scheme 3, whose NGT colours
  // it must show.
  chart->SetColorScheme(2, false);
  wxBitmap *night = chart->GetThumbnail(250, 200, 3);
  ASSERT_NE(nullptr, night);
  EXPECT_EQ(2, chart->m_color_scheme);
  const std::vector<unsigned char> ngt = expectedPixels(draft, "NGT");
  EXPECT_EQ(ngt[0], bitmapBytes(*night)[0]);

  // A request wider than the chart yields the full 1000 x 800, not an enlargement.
  wxBitmap *big = chart->GetThumbnail(2000, 100, 1);
  ASSERT_NE(nullptr, big);
  EXPECT_EQ(1000, big->GetWidth());
  EXPECT_EQ(800, big->GetHeight());
}
