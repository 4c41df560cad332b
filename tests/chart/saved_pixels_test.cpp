// The bitmaps of a fixed set of frames against fingerprints saved from the
// renderer before its view memory was shared between charts: whole views at
// factors 1/2 to 128 over the middle, the edges and far off the chart, each
// on a fresh chart that inherits the memory of the one before; pans in every
// direction; regions drawn rectangle by rectangle; two charts drawn in turn
// into views of one size; and views that grow and shrink.
#include <cinttypes>
#include <cstdio>

#include "chart_engine.h"
#include "chart_fixture.h"
#include "chart_helpers.h"

using namespace charttest;

namespace {

uint64_t fingerprint(const std::vector<unsigned char> &bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

const ViewSpec kViewSpecs[] = {
    {0.5, 0.5, 320, 200, 1},      {0.5, 0.5, 320, 200, 2},   {0.5, 0.5, 320, 200, 4},
    {0.5, 0.5, 320, 200, 8},      {0.5, 0.5, 320, 200, 16},  {0.5, 0.5, 320, 200, 32},
    {0.5, 0.5, 320, 200, 64},     {0.5, 0.5, 320, 200, 128}, {0.98, 0.03, 320, 200, 1},
    {0.02, 0.97, 320, 200, 3},    {1.3, 0.5, 320, 200, 2},   {-0.4, -0.2, 320, 200, 16},
    {0.9, 0.9, 320, 200, 128},    {0.5, 0.5, 320, 200, 0.5}, {0.1, 0.5, 320, 200, 1.5},
    {0.5, 0.5, 311, 97, 1},       {0.5, 0.5, 311, 97, 64},   {0.5, 0.5, 640, 400, 2},
    {0.5, 0.5, 160, 100, 9},      {0.5, 0.5, 320, 200, 1},
};

class SavedPixelsTest : public EngineChartTest {
 protected:
  void SetUp() override {
    EngineChartTest::SetUp();
    m_path = write(variedChart(1500, 1100, 4), "saved.BAP");
    m_other = write(variedChart(777, 1300, 7), "saved7.BAP");
  }
  void add(const wxBitmap &bitmap) { m_prints.push_back(fingerprint(bitmapBytes(bitmap))); }

  // Every frame once, on a fresh chart each.
  void wholeViews() {
    for (const ViewSpec &f : kViewSpecs) {
      std::unique_ptr<TestChart> chart = openPath(m_path);
      add(chart->RenderRegionView(view(*chart, f), wxRegion(0, 0, f.w, f.h)));
    }
  }
  // Right, left, down, up and diagonally, snapped as the host snaps.
  void pans() {
    const double steps[][2] = {{6, 0}, {-9, 0}, {0, 5}, {0, -7}, {4, 3}, {-3, -4}, {300, 0}};
    for (double factor : {1, 2, 3, 16, 32}) {
      const ViewSpec f{0.5, 0.5, 320, 200, factor};
      std::unique_ptr<TestChart> chart = openPath(m_path);
      PlugIn_ViewPort last = view(*chart, f);
      chart->RenderRegionView(last, wxRegion(0, 0, f.w, f.h));
      double x = 0, y = 0;
      for (const auto &s : steps) {
        x += s[0] * factor, y += s[1] * factor;
        PlugIn_ViewPort vp = view(*chart, f, x, y);
        chart->AdjustVP(last, vp);
        add(chart->RenderRegionView(vp, wxRegion(0, 0, f.w, f.h)));
        last = vp;
      }
    }
  }
  void regions() {
    for (double factor : {1.5, 2.5, 0.7}) {
      const ViewSpec f{0.45, 0.5, 320, 200, factor};
      wxRegion region;
      for (int k = 0; k < 6; ++k) region.Union(wxRect(k * 45, k * 25, 64, 50 + k));
      std::unique_ptr<TestChart> chart = openPath(m_path);
      add(chart->RenderRegionView(view(*chart, f), region));
    }
  }
  // Two charts open at once, drawn in turn into views of one size.
  void twoCharts() {
    std::unique_ptr<TestChart> a = openPath(m_path), b = openPath(m_other);
    const ViewSpec fa{0.5, 0.5, 320, 200, 2}, fb{0.3, 0.6, 320, 200, 2};
    const wxRegion region(0, 0, 320, 200);
    for (int k = 0; k < 3; ++k) {
      add(a->RenderRegionView(view(*a, fa, 8 * k, 0), region));
      add(b->RenderRegionView(view(*b, fb, 0, 6 * k), region));
    }
  }

  std::string m_path, m_other;
  std::vector<uint64_t> m_prints;
};

// Fingerprints of the frames above as the renderer drew them before.
const uint64_t kSaved[] = {
    0x339cb18d01a5495eull, 0x3b0f3db0bed16d39ull, 0xaabc5bdeac52ec5bull,
    0xa45807fb098069faull, 0xd89a5ba7c8055ca0ull, 0xc9d3734cc3f3746eull,
    0xe14771c130be777cull, 0x42352118b79b3d1eull, 0xc7505f68d73cf989ull,
    0xd67cab2c4436aee5ull, 0xf36cbe2231ce2b83ull, 0x28f20eb1a1f83781ull,
    0xd61d83cc5a8385b5ull, 0x78ab385b21e614a3ull, 0x6f8bf9e3a960b57eull,
    0x42fa14e1cb981330ull, 0xf22e011b02355fedull, 0x72f69fe6e73b9e52ull,
    0x08de7bf6f21ff823ull, 0x339cb18d01a5495eull, 0xd1a3907400aff18bull,
    0xf313c566cdfdca55ull, 0x0b51c840e3cb7fc0ull, 0x43ca0b9359c5fd92ull,
    0xc6cc6ca88d7ad6e3ull, 0xfef18971416e313dull, 0xbc6df62a13bee500ull,
    0xb5897c31bf3c322cull, 0xb20ea7838814a319ull, 0xbefa4fb087023f79ull,
    0xcca6dc2baaa47906ull, 0x49e8f3b6d1351757ull, 0xd21a207afc1e0c4cull,
    0xc435308c3b9cceb9ull, 0x10c03ebc479d8112ull, 0x46355e6e17b8728full,
    0x8f8283f4a704db82ull, 0xddc7ea10bcd6cfefull, 0xfedbbc49e525cdd0ull,
    0xa98c65f0e0ee263bull, 0x45290179eba32a18ull, 0xacd29210739cf558ull,
    0x16bd18aa373a280aull, 0x19bb659626fc750aull, 0x3e01c9f32963d60aull,
    0x4cb5ebf4b49ddf3aull, 0x696fcb26e5c8f5b8ull, 0xf36cbe2231ce2b83ull,
    0x605f86668e918d06ull, 0x489d7807ae9b8798ull, 0xe97d6f32a409ee98ull,
    0x51fe084753559198ull, 0xf890bdacba6a1e08ull, 0xf586a909f9eac4e6ull,
    0xf36cbe2231ce2b83ull, 0x544ba7a84cf632deull, 0x43aff7ea2830e762ull,
    0xccfc47c29cd5df98ull, 0x3b0f3db0bed16d39ull, 0x95d3e13028eadcb6ull,
    0x0455561a5c585bb9ull, 0x850efb629de77b84ull, 0x306274961b9891a1ull,
    0x20fd6157db70929cull, 0x339cb18d01a5495eull, 0x3b0f3db0bed16d39ull,
    0xaabc5bdeac52ec5bull, 0xa45807fb098069faull, 0xd89a5ba7c8055ca0ull,
    0xc9d3734cc3f3746eull, 0xe14771c130be777cull, 0x42352118b79b3d1eull,
    0xc7505f68d73cf989ull, 0xd67cab2c4436aee5ull, 0xf36cbe2231ce2b83ull,
    0x28f20eb1a1f83781ull, 0xd61d83cc5a8385b5ull, 0x78ab385b21e614a3ull,
    0x6f8bf9e3a960b57eull, 0x42fa14e1cb981330ull, 0xf22e011b02355fedull,
    0x72f69fe6e73b9e52ull, 0x08de7bf6f21ff823ull, 0x339cb18d01a5495eull,
};

}  // namespace

TEST_F(SavedPixelsTest, ViewSpecsKeepTheirPixels) {
  for (int threads : {1, 6}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ChartEngineSettings settings;
    settings.renderThreads = threads;
    startEngine(settings);
    m_prints.clear();
    wholeViews();
    pans();
    regions();
    twoCharts();
    wholeViews();
    std::string all;
    for (size_t k = 0; k < m_prints.size(); ++k) {
      if (k < std::size(kSaved)) {
        EXPECT_EQ(m_prints[k], kSaved[k]) << "frame " << k;
      }
      char line[40];
      snprintf(line, sizeof line, "0x%016" PRIx64 "ull,\n", m_prints[k]);
      all += line;
    }
    EXPECT_EQ(m_prints.size(), std::size(kSaved));
    if (HasFailure()) printf("%s", all.c_str());
    m_engine.reset();
  }
}

// The view memory of a chart that ends goes to the next chart; a bitmap the
// host still holds from the first chart keeps its pixels.
TEST_F(SavedPixelsTest, ABitmapTheHostKeepsOutlivesItsChartUnchanged) {
  const ViewSpec f{0.5, 0.5, 320, 200, 2};
  const wxRegion region(0, 0, f.w, f.h);
  wxBitmap kept;
  std::vector<unsigned char> before;
  {
    std::unique_ptr<TestChart> chart = openPath(m_path);
    kept = chart->RenderRegionView(view(*chart, f), region);
    before = bitmapBytes(kept);
  }
  for (int k = 0; k < 3; ++k) {
    std::unique_ptr<TestChart> next = openPath(m_other);
    next->RenderRegionView(view(*next, f, 10 * k, 0), region);
    EXPECT_TRUE(bitmapBytes(kept) == before) << k;
  }
}
