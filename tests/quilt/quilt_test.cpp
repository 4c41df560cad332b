// kavhost render of several charts: each part of the view shows the most
// detailed chart that covers it and whose scale range admits the view, with
// exactly the pixels that chart draws alone for the same view; where no chart
// takes part, the host's background. Which chart covers a view pixel comes
// from the fixtures' own geometry: a chart draws its pixels around its
// position of the view's centre, native_ppm / ppm chart pixels per view pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include "bap_writer.h"
#include "chart_grid.h"
#include "file_text.h"
#include "harbour.h"
#include "kavhost_runs.h"
#include "plane_chart.h"
#include "test_charts.h"

namespace {

using kavtest::jsonNumber;

struct Pixel {
  double x, y;
};

struct FixtureChart {
  std::string path;
  int width, height, scale;
  std::function<Pixel(double lat, double lon)> toPixel;
  double nativePpm = 0;  // from kavhost info
};

struct View {
  double lat, lon, ppm;
  int width, height;
};

struct Drawn {
  std::string path;
  long long pixels;
};

const int kBackground[3] = {212, 234, 238};

class QuiltTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static wxInitializer toolkit;
    wxInitAllImageHandlers();
  }

  void measure(FixtureChart &c) {
    const kavtest::CommandRun run = m_host.run("info '" + c.path + "'");
    ASSERT_EQ(run.status, 0) << m_host.log();
    c.nativePpm = jsonNumber(run.out, "native_ppm");
    ASSERT_GT(c.nativePpm, 0);
  }

  std::string renderArgs(const View &v) const {
    char text[160];
    std::snprintf(text, sizeof text, " --center %.12f,%.12f --ppm %.12g --size %dx%d", v.lat, v.lon,
                  v.ppm, v.width, v.height);
    return text;
  }

  // The quilt of the charts for the view, and the charts its JSON line names.
  wxImage quilt(const std::string &operands, const View &v, std::vector<Drawn> &drawn) {
    const std::string out = m_host.path() + "/quilt.png";
    const kavtest::CommandRun run =
        m_host.run("render " + operands + renderArgs(v) + " -o '" + out + "'");
    EXPECT_EQ(run.status, 0) << m_host.log();
    static const std::regex entry(
        "\\{\"path\":\"([^\"]*)\",\"native_scale\":\\d+,\"pixels\":(\\d+)\\}");
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), entry), end; it != end; ++it)
      drawn.push_back({(*it)[1], std::stoll((*it)[2])});
    return wxImage(out);
  }

  wxImage alone(const FixtureChart &c, const View &v) {
    const std::string out = m_host.path() + "/alone.png";
    const kavtest::CommandRun run =
        m_host.run("render '" + c.path + "'" + renderArgs(v) + " -o '" + out + "'");
    EXPECT_EQ(run.status, 0) << m_host.log();
    EXPECT_EQ(run.out.find("\"charts\""), std::string::npos) << "one chart is no quilt";
    return wxImage(out);
  }

  // Checks the quilt of `charts` for the view pixel by pixel; returns the
  // paths of the charts that the rule has drawing, most detailed first.
  std::vector<std::string> expectQuilt(const std::vector<FixtureChart> &charts,
                                       const std::string &operands, const View &v) {
    std::vector<Drawn> drawn;
    const wxImage picture = quilt(operands, v, drawn);
    std::vector<wxImage> single;
    for (const FixtureChart &c : charts) single.push_back(alone(c, v));
    EXPECT_TRUE(picture.IsOk());
    if (!picture.IsOk()) return {};
    // Most detailed first, admitted by its scale range (a quarter of native
    // out to 32 times native in); then, where none of those covers, the
    // under-zoomed ones down to a 32nd of native, least detailed first.
    std::vector<size_t> order, under;
    for (size_t k = 0; k < charts.size(); ++k) {
      const double native = charts[k].nativePpm;
      if (v.ppm >= native / 4 * (1 - 1e-9) && v.ppm <= native * 32)
        order.push_back(k);
      else if (v.ppm < native / 4 && v.ppm >= native / 32 * (1 - 1e-9))
        under.push_back(k);
    }
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return charts[a].scale < charts[b].scale; });
    std::sort(under.begin(), under.end(),
              [&](size_t a, size_t b) { return charts[a].scale > charts[b].scale; });
    std::vector<Pixel> centre;
    for (const FixtureChart &c : charts) centre.push_back(c.toPixel(v.lat, v.lon));
    std::map<int, long long> expected;  // chart (or -1 for none) -> sure pixels
    long long unsure = 0, wrong = 0;
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        int winner = -1;
        bool sure = true;
        std::vector<size_t> rule = order;
        rule.insert(rule.end(), under.begin(), under.end());
        for (size_t k : rule) {
          const FixtureChart &c = charts[k];
          const double f = c.nativePpm / v.ppm, margin = 1.5 * f + 1;
          const double u = centre[k].x + (x + 0.5 - v.width / 2.0) * f;
          const double w = centre[k].y + (y + 0.5 - v.height / 2.0) * f;
          const bool in =
              u >= margin && w >= margin && u <= c.width - 1 - margin && w <= c.height - 1 - margin;
          const bool out =
              u < -margin || w < -margin || u > c.width - 1 + margin || w > c.height - 1 + margin;
          if (in) {
            winner = int(k);
            break;
          }
          if (!out) {
            sure = false;
            break;
          }
        }
        if (!sure) {
          ++unsure;
          continue;
        }
        ++expected[winner];
        const int r = picture.GetRed(x, y), g = picture.GetGreen(x, y), b = picture.GetBlue(x, y);
        if (winner < 0)
          wrong += r != kBackground[0] || g != kBackground[1] || b != kBackground[2];
        else
          wrong += r != single[size_t(winner)].GetRed(x, y) ||
                   g != single[size_t(winner)].GetGreen(x, y) ||
                   b != single[size_t(winner)].GetBlue(x, y);
      }
    EXPECT_EQ(wrong, 0);
    // The line names the charts with pixels, in the rule's order, each with
    // its sure pixels and at most the unsure ones more.
    std::vector<std::string> named, paths;
    for (const Drawn &d : drawn) named.push_back(d.path);
    for (const std::vector<size_t> *list : {&order, &under})
      for (size_t k : *list)
        if (expected.count(int(k))) paths.push_back(charts[k].path);
    EXPECT_EQ(named, paths);
    for (const Drawn &d : drawn)
      for (size_t k = 0; k < charts.size(); ++k)
        if (charts[k].path == d.path) {
          EXPECT_GE(d.pixels, expected[int(k)]) << d.path;
          EXPECT_LE(d.pixels, expected[int(k)] + unsure) << d.path;
        }
    EXPECT_LT(unsure, v.width * v.height / 10);
    return named;
  }

  kavtest::KavhostFolder m_host{"kav-quilt"};
  const std::string m_dir = m_host.path();
};

FixtureChart mercator(const std::string &path, const bapfix::MercatorChartOptions &o) {
  EXPECT_TRUE(bapfix::writeBap(path, bapfix::makeMercatorChart(o)));
  const bapfix::ChartGrid grid = bapfix::gridOf(o);
  return {path, o.width, o.height, bapfix::nativeScale(grid), [grid](double lat, double lon) {
            Pixel p;
            grid.toPixel(lat, lon, p.x, p.y);
            return p;
          }};
}

FixtureChart plane(const std::string &path, const placement::PlaneChart &c) {
  EXPECT_TRUE(bapfix::writeBap(
      path, placement::planeDraft(c, placement::refGrid(c.width, c.height, 1), false)));
  return {path, c.width, c.height, c.scale, [c](double lat, double lon) {
            const std::vector<kavtest::XY> p = placement::pixelsOfLonLat(c, {{lon, lat}});
            return p.empty() ? Pixel{NAN, NAN} : Pixel{p[0].x, p[0].y};
          }};
}

// A large Mercator chart; across its east edge a more detailed one; inside
// it a Transverse Mercator chart and, over that one's corner, a skewed one.
TEST_F(QuiltTest, NestedChartsEachDrawTheirOwnPatch) {
  bapfix::MercatorChartOptions outer;
  outer.width = 1200, outer.height = 900, outer.north = 50.42, outer.south = 50.24;
  outer.west = -4.30, outer.east = -4.00, outer.name = "OUTER";
  bapfix::MercatorChartOptions edge;
  edge.width = 800, edge.height = 500, edge.north = 50.40, edge.south = 50.30;
  edge.west = -4.05, edge.east = -3.90, edge.name = "EDGE";
  placement::PlaneChart tm;
  tm.projection = "TRANSVERSE MERCATOR";
  tm.proj = "+proj=tmerc +lat_0=0 +lon_0=-4 +k=1 +ellps=WGS84";
  tm.projectionParameter = -4;
  tm.centreLat = 50.33, tm.centreLon = -4.15, tm.scale = 40000;
  placement::PlaneChart skewed;
  skewed.projection = "MERCATOR";
  skewed.proj = "+proj=merc +lat_ts=0 +lon_0=0 +ellps=WGS84";
  skewed.width = 800, skewed.height = 600, skewed.skew = 25;
  skewed.centreLat = 50.345, skewed.centreLon = -4.125, skewed.scale = 60000;
  std::vector<FixtureChart> charts = {
      mercator(m_dir + "/outer.BAP", outer), mercator(m_dir + "/edge.BAP", edge),
      plane(m_dir + "/tm.BAP", tm), plane(m_dir + "/skewed.BAP", skewed)};
  for (FixtureChart &c : charts) measure(c);
  std::string operands;
  for (const FixtureChart &c : charts) operands += " '" + c.path + "'";
  const double outerPpm = charts[0].nativePpm, tmPpm = charts[2].nativePpm,
               skewedPpm = charts[3].nativePpm;
  std::vector<std::vector<std::string>> picked;
  for (const View &v :
       {View{50.33, -4.10, outerPpm / 3.5, 640, 480}, View{50.33, -4.10, outerPpm / 2, 640, 480},
        View{50.335, -4.13, tmPpm / 2, 640, 480}, View{50.33, -4.15, tmPpm * 4, 500, 400},
        View{50.345, -4.125, skewedPpm * 2, 640, 480},
        // Across the Transverse Mercator chart's west edge, some 44 times the
        // outer chart's native scale: beyond the 32 it may be enlarged.
        View{50.33, -4.178, tmPpm * 10, 640, 480}}) {
    SCOPED_TRACE("ppm " + std::to_string(v.ppm));
    picked.push_back(expectQuilt(charts, operands, v));
  }
  // The rule's choice changes with the scale: far out, the outer chart and
  // beyond it the chart across its edge, under-zoomed; closer in both in
  // their range, then the detailed ones; close in on the Transverse
  // Mercator chart it fills the view alone.
  EXPECT_EQ(picked[0], (std::vector<std::string>{charts[0].path, charts[1].path}));
  std::sort(picked[1].begin(), picked[1].end());
  EXPECT_EQ(picked[1], (std::vector<std::string>{charts[1].path, charts[0].path}));
  EXPECT_EQ(picked[2].front(), charts[2].path);
  EXPECT_NE(std::find(picked[2].begin(), picked[2].end(), charts[3].path), picked[2].end());
  EXPECT_EQ(picked[3], std::vector<std::string>{charts[2].path});
  EXPECT_NE(std::find(picked[4].begin(), picked[4].end(), charts[3].path), picked[4].end());
  EXPECT_EQ(picked[5], std::vector<std::string>{charts[2].path});
}

// The demo's harbour set, given as its folder: approaches, harbour and the
// Transverse Mercator inner harbour in turn.
TEST_F(QuiltTest, TheHarbourSetAsAFolder) {
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(bapfix::writeHarbourCharts(m_dir, written, error)) << error;
  std::vector<FixtureChart> charts;
  for (const bapfix::HarbourChart &h : bapfix::harbourCharts()) {
    const bapfix::ChartGrid grid = h.grid;
    charts.push_back({m_dir + "/" + h.fileName, grid.width(), grid.height(), h.scale,
                      [grid](double lat, double lon) {
                        Pixel p;
                        grid.toPixel(lat, lon, p.x, p.y);
                        return p;
                      }});
  }
  for (FixtureChart &c : charts) measure(c);
  std::vector<std::vector<std::string>> picked;
  for (const double ppm : {0.04, 0.2, 0.6, 2.0}) {
    SCOPED_TRACE("ppm " + std::to_string(ppm));
    picked.push_back(expectQuilt(charts, "'" + m_dir + "'", View{44.0990, -28.600, ppm, 800, 600}));
  }
  EXPECT_EQ(picked[0], std::vector<std::string>{charts[0].path});
  EXPECT_EQ(picked[1], (std::vector<std::string>{charts[1].path, charts[0].path}));
  EXPECT_EQ(picked[3], std::vector<std::string>{charts[2].path});
}

}  // namespace
