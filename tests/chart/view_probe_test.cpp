// Two views of one chart: whatever is asked or drawn for view B, every
// transform and query gives for view A what it gives on a chart that was
// only ever asked about A. Mercator, stored polynomials, a datum whose shift
// depends on the view's centre, Transverse Mercator and a fitted conic.
#include <cmath>
#include <iomanip>
#include <thread>

#include "chart_fixture.h"
#include "chart_helpers.h"
#include "plane_chart.h"

using namespace charttest;
using placement::PlaneChart;
using placement::XY;

namespace {

struct ProbeCase {
  const char *name;
  bapfix::BapDraft draft;
};

PlaneChart conicPlane() {
  PlaneChart c;
  c.projection = "LAMBERT CONFORMAL CONIC";
  c.proj = "+proj=lcc +lat_1=48.1 +lat_0=48.1 +lon_0=-91.5 +k_0=1 +ellps=WGS84";
  c.projectionParameter = -91.5;
  c.centreLat = 48.1, c.centreLon = -91.6, c.skew = 20;
  return c;
}

PlaneChart transversePlane() {
  PlaneChart c;
  c.projection = "TRANSVERSE MERCATOR";
  c.proj = "+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +ellps=WGS84";
  c.projectionParameter = 9;
  c.centreLat = 53.25, c.centreLon = 11.5, c.scale = 50000;
  return c;
}

std::vector<ProbeCase> probeCases() {
  bapfix::MercatorChartOptions stored, datum;
  stored.width = 900, stored.height = 400, stored.storedPolynomials = true;
  datum.width = datum.height = 512, datum.datum = "EUROPEAN DATUM 1950";
  const std::vector<XY> refs = placement::refGrid(1000, 800, 1);
  return {{"mercator", bapfix::makeMercatorChart()},
          {"stored polynomials", bapfix::makeMercatorChart(stored)},
          {"other datum", bapfix::makeMercatorChart(datum)},
          {"transverse mercator", placement::planeDraft(transversePlane(), refs, false)},
          {"fitted conic", placement::planeDraft(conicPlane(), refs, false)},
          {"conic, stored polynomials", placement::planeDraft(conicPlane(), refs, true)}};
}

// Everything the chart answers about one view, through every slot that
// takes a view, and the view-free conversions at the view's pixels.
struct Answers {
  wxRect source;
  double factor = 0;
  std::vector<wxRect> valid;
  bool wouldChange = false;
  std::vector<int> viewPixels;
  std::vector<double> positions, chartPixels;

  bool operator==(const Answers &o) const {
    return source == o.source && factor == o.factor && valid == o.valid &&
           wouldChange == o.wouldChange && viewPixels == o.viewPixels &&
           positions == o.positions && chartPixels == o.chartPixels;
  }
};

std::ostream &operator<<(std::ostream &out, const Answers &a) {
  out << "source " << a.source.x << "," << a.source.y << " " << a.source.width << "x"
      << a.source.height << " factor " << a.factor << " pixels";
  for (int v : a.viewPixels) out << " " << v;
  out << " positions";
  for (double v : a.positions) out << " " << std::setprecision(12) << v;
  return out;
}

// Before each question `between` runs, so that every slot is asked right
// after whatever `between` asks.
template <class Between>
Answers answersFor(TestChart &chart, const PlugIn_ViewPort &vp, const Between &between) {
  Answers a;
  const int w = vp.pix_width, h = vp.pix_height;
  for (const wxPoint &p : {wxPoint(0, 0), wxPoint(w / 2, h / 2), wxPoint(w - 1, h / 3),
                           wxPoint(w / 4, h - 1)}) {
    double lat = 0, lon = 0;
    between();
    chart.viewpix_to_latlong(vp, p.x, p.y, &lat, &lon);
    a.positions.push_back(lat), a.positions.push_back(lon);
    int px = 0, py = 0;
    between();
    chart.latlong_to_viewpix(lat, lon, vp, &px, &py);
    a.viewPixels.push_back(px), a.viewPixels.push_back(py);
    double cx = 0, cy = 0;
    between();
    chart.latlong_to_chartpix(lat, lon, cx, cy);
    between();
    chart.chartpix_to_latlong(cx, cy, &lat, &lon);
    a.chartPixels.insert(a.chartPixels.end(), {cx, cy, lat, lon});
  }
  between();
  chart.ComputeSourceRectangle(vp, &a.source);
  a.factor = chart.GetRasterScaleFactor();
  between();
  wxRegion region;
  chart.GetValidCanvasRegion(vp, &region);
  for (wxRegionIterator it(region); it; ++it) a.valid.push_back(it.GetRect());
  between();
  a.wouldChange = chart.WouldRenderChange(vp, vp);
  return a;
}

Answers answersFor(TestChart &chart, const PlugIn_ViewPort &vp) {
  return answersFor(chart, vp, [] {});
}

// Every question about a view, the host's AdjustVP among them.
void askAbout(TestChart &chart, const PlugIn_ViewPort &vp, const PlugIn_ViewPort &next) {
  answersFor(chart, vp);
  PlugIn_ViewPort proposed = next;
  PlugIn_ViewPort last = vp;
  chart.AdjustVP(last, proposed);
}

void draw(TestChart &chart, const PlugIn_ViewPort &vp) {
  chart.RenderRegionView(vp, wxRegion(0, 0, vp.pix_width, vp.pix_height));
}

}  // namespace

class ViewProbeTest : public ChartTest {
 protected:
  // View A near the chart's middle, view B off to one side at another
  // scale and size.
  void views(TestChart &chart, PlugIn_ViewPort *a, PlugIn_ViewPort *b, PlugIn_ViewPort *c) {
    const double ppm = chart.model().pix_per_metre, w = chart.GetSize_X(), h = chart.GetSize_Y();
    *a = viewOn(chart, ppm, w * 0.5 + 0.25, h * 0.5 + 0.25, 160, 120, 2);
    *b = viewOn(chart, ppm, w * 0.15 + 0.25, h * 0.8 + 0.25, 300, 200, 1.5);
    *c = viewOn(chart, ppm, w * 0.9 + 0.25, h * 0.1 + 0.25, 90, 70, 4);
  }
};

TEST_F(ViewProbeTest, QuestionsAboutOtherViewsChangeNoAnswerAboutThisOne) {
  int n = 0;
  for (const ProbeCase &c : probeCases()) {
    SCOPED_TRACE(c.name);
    const std::string name = "probe-" + std::to_string(n++);
    std::unique_ptr<TestChart> alone = open(c.draft, name + "-alone.BAP");
    std::unique_ptr<TestChart> shared = open(c.draft, name + "-shared.BAP");
    PlugIn_ViewPort a, b, other;
    views(*alone, &a, &b, &other);
    const Answers expected = answersFor(*alone, a);

    EXPECT_EQ(expected, answersFor(*shared, a, [&] { askAbout(*shared, b, other); }))
        << "after questions about B";
    EXPECT_EQ(expected, answersFor(*shared, a, [&] {
                askAbout(*shared, other, b);
                askAbout(*shared, b, a);
              })) << "after more questions";
  }
}

// Drawing changes the view cache, which no placement reads.
TEST_F(ViewProbeTest, DrawingOtherViewsChangesNoPlacementOfThisOne) {
  int n = 0;
  for (const ProbeCase &c : probeCases()) {
    SCOPED_TRACE(c.name);
    const std::string name = "drawn-" + std::to_string(n++);
    std::unique_ptr<TestChart> alone = open(c.draft, name + "-alone.BAP");
    std::unique_ptr<TestChart> shared = open(c.draft, name + "-shared.BAP");
    PlugIn_ViewPort a, b, other;
    views(*alone, &a, &b, &other);
    draw(*alone, a);
    const Answers drawnA = answersFor(*alone, a);

    draw(*shared, a);
    EXPECT_EQ(drawnA, answersFor(*shared, a, [&] {
                draw(*shared, b);
                askAbout(*shared, other, b);
              }));
  }
}

// The host asks for a view's source rectangle and then for its scale
// factor; questions about other views in between, and another thread's
// pair of calls, leave the factor that of the view this thread placed.
TEST_F(ViewProbeTest, TheScaleFactorIsThatOfTheViewThisThreadPlaced) {
  const ProbeCase c = probeCases()[1];
  std::unique_ptr<TestChart> chart = open(c.draft, "factor.BAP");
  PlugIn_ViewPort a, b, other;
  views(*chart, &a, &b, &other);
  wxRect source;
  for (bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "drawn" : "placed");
    if (drawn)
      draw(*chart, a);
    else
      chart->ComputeSourceRectangle(a, &source);
    wxRegion region;
    chart->GetValidCanvasRegion(b, &region);
    chart->WouldRenderChange(b, other);
    int px, py;
    chart->latlong_to_viewpix(b.clat, b.clon, b, &px, &py);
    double lat, lon;
    chart->viewpix_to_latlong(b, 3, 4, &lat, &lon);
    PlugIn_ViewPort proposed = other;
    chart->AdjustVP(b, proposed);
    std::thread([&] { chart->ComputeSourceRectangle(b, &source); }).join();
    EXPECT_EQ(2, chart->GetRasterScaleFactor());
  }
}
