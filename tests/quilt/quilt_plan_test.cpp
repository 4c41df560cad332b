// Planning a quilt over a walk of views (pans by whole pixels that leave
// the kept regions' reach, half a pixel, a zoom, a turn), with the regions
// kept between frames and afresh, against a plain test of every view pixel:
// its centre taken into each chart's pixels and tried against the chart's
// raster and coverage, the most detailed chart that holds it winning.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <wx/debug.h>

#include "coverage_cache.h"
#include "quilt_plan.h"
#include "view_frame.h"

namespace kavhost {
namespace {

struct Point {
  double x, y;
};

PlugIn_ViewPort viewAt(double lat, double lon, double ppm, double degrees, int width, int height) {
  PlugIn_ViewPort vp;
  vp.clat = lat;
  vp.clon = lon;
  vp.view_scale_ppm = ppm;
  vp.pix_width = width;
  vp.pix_height = height;
  vp.rv_rect = wxRect(0, 0, width, height);
  vp.bValid = true;
  setViewRotationDegrees(vp, degrees);
  return vp;
}

// A chart whose grid is a turned and scaled copy of a plane view's pixels:
// straight in every view of the same Mercator, so that its edges need no
// bending. Its coverage is given in its own pixels.
class GridChart : public PlugInChartBase {
 public:
  GridChart(const PlugIn_ViewPort &plane, Point origin, double degrees, double size, int width,
            int height, int scale, const std::vector<Point> &coverage)
      : m_plane(plane), m_origin(origin), m_size(size), m_width(width), m_height(height) {
    m_cos = std::cos(degrees * M_PI / 180);
    m_sin = std::sin(degrees * M_PI / 180);
    m_Chart_Scale = scale;
    for (const Point &p : coverage) {
      double lat, lon;
      chartpix_to_latlong(p.x, p.y, &lat, &lon);
      m_table.push_back(float(lat));
      m_table.push_back(float(lon));
    }
    // The coverage as the chart gives it, rounded to its table's floats.
    for (size_t k = 0; k < m_table.size(); k += 2) {
      Point c;
      latlong_to_chartpix(m_table[k], m_table[k + 1], c.x, c.y);
      m_coverage.push_back(c);
    }
  }
  int GetSize_X() override { return m_width; }
  int GetSize_Y() override { return m_height; }
  int GetCOVREntries() override { return 1; }
  int GetCOVRTablenPoints(int) override { return int(m_table.size() / 2); }
  int GetCOVRTablePoints(int) override { return int(m_table.size() / 2); }
  float *GetCOVRTableHead(int) override { return m_table.data(); }
  void chartpix_to_latlong(double x, double y, double *lat, double *lon) override {
    const double u = m_origin.x + m_size * (m_cos * x - m_sin * y);
    const double v = m_origin.y + m_size * (m_sin * x + m_cos * y);
    if (!ViewFrame(m_plane).toLatLon(u, v, *lat, *lon)) *lat = *lon = NAN;
  }
  void latlong_to_chartpix(double lat, double lon, double &x, double &y) override {
    double u = NAN, v = NAN;
    ViewFrame(m_plane).toView(lat, lon, u, v);
    const double du = (u - m_origin.x) / m_size, dv = (v - m_origin.y) / m_size;
    x = m_cos * du + m_sin * dv;
    y = -m_sin * du + m_cos * dv;
  }

  // The chart pixel under the view pixel's centre lies in its raster and
  // inside its coverage (even-odd).
  bool holds(const PlugIn_ViewPort &vp, int px, int py) {
    double lat, lon, x, y;
    if (!ViewFrame(vp).toLatLon(px + 0.5, py + 0.5, lat, lon)) return false;
    latlong_to_chartpix(lat, lon, x, y);
    if (!(x >= 0 && x <= m_width && y >= 0 && y <= m_height)) return false;
    bool inside = false;
    for (size_t k = 0, j = m_coverage.size() - 1; k < m_coverage.size(); j = k++) {
      const Point &a = m_coverage[k], &b = m_coverage[j];
      if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
        inside = !inside;
    }
    return inside;
  }

 private:
  PlugIn_ViewPort m_plane;
  Point m_origin;
  double m_size, m_cos, m_sin;
  int m_width, m_height;
  std::vector<float> m_table;
  std::vector<Point> m_coverage;
};

// The view moved as a drag moves it: the position under the point the
// centre leaves becomes the centre.
PlugIn_ViewPort panned(const PlugIn_ViewPort &vp, double dx, double dy) {
  PlugIn_ViewPort next = vp;
  ViewFrame(vp).toLatLon(vp.pix_width / 2.0 - dx, vp.pix_height / 2.0 - dy, next.clat, next.clon);
  return next;
}

TEST(QuiltPlan, KeptRegionsGiveEveryPixelToTheChartThatHoldsIt) {
  constexpr int kWidth = 64, kHeight = 48;
  const PlugIn_ViewPort start = viewAt(50.31, -4.27, 0.5, 0, kWidth, kHeight);
  // Most detailed first: a small turned chart with a coverage that runs off
  // its raster, a medium one turned the other way, and one far larger than
  // the view with a notch running up through it.
  GridChart small(start, {20.3, 8.7}, 30, 0.37, 80, 60, 10000,
                  {{3, 2}, {77, 5}, {70, 58}, {30, 50}, {-10, 40}});
  GridChart medium(start, {30.2, -20.4}, -12, 1.1, 60, 40, 20000,
                   {{1.5, 1.5}, {58.5, 1.5}, {58.5, 38.5}, {1.5, 38.5}});
  GridChart large(start, {-200.5, -150.25}, 0, 2.0, 300, 200, 50000,
                  {{0, 0}, {300, 0}, {300, 200}, {131, 200}, {112.3, 82.6}, {95, 200}, {0, 200}});
  // And one far off the view all along, whose region is empty.
  GridChart distant(start, {900.5, 700.5}, 5, 1.0, 50, 50, 5000,
                    {{0, 0}, {50, 0}, {50, 50}, {0, 50}});
  std::vector<GridChart *> byDetail{&distant, &small, &medium, &large};
  const std::vector<QuiltChart> charts{{"/b-large", &large}, {"/a-small", &small},
                                       {"/d-distant", &distant}, {"/c-medium", &medium}};

  std::vector<std::pair<std::string, PlugIn_ViewPort>> walk{{"start", start}};
  const auto step = [&walk](const std::string &name, const PlugIn_ViewPort &vp) {
    walk.emplace_back(name, vp);
  };
  for (int k = 1; k <= 6; ++k)
    step("pan east " + std::to_string(k), panned(walk.back().second, -7, 4));
  step("half a pixel", panned(walk.back().second, 0.5, 0));
  step("back west", panned(walk.back().second, 23, -9));
  PlugIn_ViewPort zoomed = walk.back().second;
  zoomed.view_scale_ppm *= 1.25;
  step("zoomed", zoomed);
  step("zoomed pan", panned(zoomed, 5, 6));
  PlugIn_ViewPort turned = walk.back().second;
  setViewRotationDegrees(turned, 20);
  step("turned", turned);
  for (int k = 1; k <= 3; ++k)
    step("turned pan " + std::to_string(k), panned(walk.back().second, -15, -11));

  // The toolkit's complaints fail the test rather than pass unseen.
  wxSetAssertHandler([](const wxString &file, int line, const wxString &, const wxString &cond,
                        const wxString &message) {
    ADD_FAILURE() << file << ":" << line << ": " << cond << " " << message;
  });
  CoverageCache kept;
  std::vector<long> shown(byDetail.size() + 1, 0);
  for (const auto &[name, vp] : walk) {
    SCOPED_TRACE(name);
    const std::vector<QuiltPatch> withKept = planQuilt(charts, vp, &kept);
    const std::vector<QuiltPatch> afresh = planQuilt(charts, vp);
    long wrongKept = 0, wrongAfresh = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        int expected = -1;
        for (size_t k = 0; k < byDetail.size() && expected < 0; ++k)
          if (byDetail[k]->holds(vp, x, y)) {
            for (size_t c = 0; c < charts.size(); ++c)
              if (charts[c].chart == byDetail[k]) expected = int(c);
            ++shown[k];
          }
        if (expected < 0) ++shown.back();
        wrongKept += chartAt(withKept, x, y) != expected;
        wrongAfresh += chartAt(afresh, x, y) != expected;
      }
    EXPECT_EQ(wrongKept, 0);
    EXPECT_EQ(wrongAfresh, 0);
  }
  wxSetAssertHandler(nullptr);
  // Every chart but the distant one, and the background, had their share
  // of the walk.
  EXPECT_EQ(shown[0], 0);
  for (size_t k = 1; k < shown.size(); ++k) EXPECT_GT(shown[k], 200);
}

}  // namespace
}  // namespace kavhost
