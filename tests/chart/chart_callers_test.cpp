// One chart drawn by one thread while another asks it about other views, as
// a host with two canvases on one chart may: the drawing thread gets the
// frames it gets alone, and the asking thread the valid regions it gets
// alone. Under ThreadSanitizer (make tsan) the same run shows the locking.
#include <atomic>
#include <thread>

#include "chart_fixture.h"
#include "chart_helpers.h"

using namespace charttest;

namespace {

using Bytes = std::vector<unsigned char>;

struct CallersCase {
  const char *name;
  bapfix::MercatorChartOptions options;
};

// Mercator on WGS84, stored polynomials, and a datum whose shift depends on
// the view's centre: every kind of view state the chart keeps.
std::vector<CallersCase> callersCases() {
  std::vector<CallersCase> cases(3);
  cases[0].name = "mercator";
  cases[1].name = "stored polynomials";
  cases[1].options.width = 900;
  cases[1].options.height = 400;
  cases[1].options.storedPolynomials = true;
  cases[2].name = "other datum";
  cases[2].options.width = 512;
  cases[2].options.height = 512;
  cases[2].options.datum = "EUROPEAN DATUM 1950";
  return cases;
}

// Where the drawing thread looks, round after round: pans at a whole factor
// snapped by AdjustVP onto the cache's grid, a factor that is no whole
// number, magnification.
struct Step {
  double dx, dy;  // chart pixels from the middle
  int w, h;
  double factor;
};
const Step kDrawn[] = {{0, 0, 160, 120, 2},  {6, -4, 160, 120, 2}, {14, -8, 160, 120, 2},
                       {-9, 5, 150, 110, 2.5}, {3, 2, 120, 90, 0.5}, {-20, 10, 200, 150, 3},
                       {-14, 16, 200, 150, 3}, {0, 0, 160, 120, 1}};
constexpr int kRounds = 10;

// The other canvas: elsewhere, at other scales and sizes, partly off the chart.
const Step kAsked[] = {{-200, -150, 300, 200, 1.5}, {120, 60, 90, 70, 4},
                       {260, -220, 240, 180, 0.7}, {-330, 0, 400, 300, 6}};

class ChartCallersTest : public ChartTest {
 protected:
  PlugIn_ViewPort view(TestChart &chart, const Step &s) {
    return viewOn(chart, chart.model().pix_per_metre, chart.GetSize_X() / 2.0 + 0.25 + s.dx,
                  chart.GetSize_Y() / 2.0 + 0.25 + s.dy, s.w, s.h, s.factor);
  }

  // The frames of kRounds rounds of kDrawn, each view offered to AdjustVP
  // first as the host does before it draws.
  std::vector<Bytes> drawRounds(TestChart &chart, const std::vector<PlugIn_ViewPort> &views) {
    std::vector<Bytes> frames;
    PlugIn_ViewPort last = views.back();
    for (int round = 0; round < kRounds; ++round)
      for (PlugIn_ViewPort vp : views) {
        chart.AdjustVP(last, vp);
        frames.push_back(bitmapBytes(chart.RenderRegionView(vp, wxRegion(0, 0, vp.pix_width,
                                                                          vp.pix_height))));
        last = vp;
      }
    return frames;
  }

  static std::vector<wxRect> regionRects(const wxRegion &region) {
    std::vector<wxRect> rects;
    for (wxRegionIterator it(region); it; ++it) rects.push_back(it.GetRect());
    return rects;
  }
};

TEST_F(ChartCallersTest, DrawingWhileAnotherThreadAsksAboutOtherViewsGivesTheFramesOfOneThread) {
  const std::vector<CallersCase> cases = callersCases();
  for (size_t n = 0; n < cases.size(); ++n) {
    const CallersCase &c = cases[n];
    SCOPED_TRACE(c.name);
    const std::string name = "callers-" + std::to_string(n);
    const bapfix::BapDraft draft = bapfix::makeMercatorChart(c.options);

    std::unique_ptr<TestChart> alone = open(draft, name + "-alone.BAP");
    std::vector<PlugIn_ViewPort> drawn, asked;
    for (const Step &s : kDrawn) drawn.push_back(view(*alone, s));
    for (const Step &s : kAsked) asked.push_back(view(*alone, s));
    const std::vector<Bytes> expected = drawRounds(*alone, drawn);
    std::vector<std::vector<wxRect>> expectedRegions;
    for (const PlugIn_ViewPort &vp : asked) {
      wxRegion region;
      alone->GetValidCanvasRegion(vp, &region);
      expectedRegions.push_back(regionRects(region));
    }

    std::unique_ptr<TestChart> shared = open(draft, name + "-shared.BAP");
    std::atomic<bool> drawing{true};
    std::atomic<int> wrongRegions{0}, asks{0};
    std::thread asker([&] {
      // At least a few rounds of questions even if the drawing ends first.
      for (int k = 0; k < 20 || drawing; ++k) {
        const size_t i = size_t(k) % asked.size();
        wxRegion region;
        shared->GetValidCanvasRegion(asked[i], &region);
        if (regionRects(region) != expectedRegions[i]) wrongRegions++;
        PlugIn_ViewPort proposed = asked[(i + 1) % asked.size()];
        shared->AdjustVP(asked[i], proposed);
        shared->WouldRenderChange(asked[i], proposed);
        int px, py;
        shared->latlong_to_viewpix(asked[i].clat, asked[i].clon, proposed, &px, &py);
        asks++;
      }
    });
    const std::vector<Bytes> frames = drawRounds(*shared, drawn);
    drawing = false;
    asker.join();

    int wrongFrames = 0;
    for (size_t k = 0; k < frames.size(); ++k) wrongFrames += frames[k] != expected[k];
    EXPECT_EQ(wrongFrames, 0) << "of " << frames.size() << " frames, with " << asks
                              << " rounds of questions";
    EXPECT_EQ(wrongRegions, 0) << "of " << asks << " regions";
  }
}

}  // namespace
