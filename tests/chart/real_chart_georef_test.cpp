// The public charts in KAV_REAL_CHARTS in the corners their full REF sets do
// not reach, as variants the tests write themselves: conic charts with a
// few of their REF points and no stored polynomials, against the chart's
// own polynomials and GDAL's first-order fit of the same points on the
// chart's projection (PROJ); and charts turned and moved across 180
// degrees, against the same chart unmoved.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "chart_fixture.h"
#include "proj_points.h"
#include "real_chart_variants.h"

using kavtest::XY;
using namespace realchart;
namespace fs = std::filesystem;

namespace {

struct RealChart {
  std::string name;
  Kap kap;
  Cubic wpx, wpy, pwx, pwy;
};

std::vector<RealChart> realCharts() {
  std::vector<RealChart> out;
  const char *dir = getenv("KAV_REAL_CHARTS");
  if (!dir || !*dir) return out;
  for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".KAP") continue;
    RealChart c;
    c.name = e.path().stem().string();
    if (!readKap(e.path().string(), &c.kap) || !polynomialOf(c.kap.lines, "WPX", &c.wpx) ||
        !polynomialOf(c.kap.lines, "WPY", &c.wpy) || !polynomialOf(c.kap.lines, "PWX", &c.pwx) ||
        !polynomialOf(c.kap.lines, "PWY", &c.pwy))
      continue;
    out.push_back(c);
  }
  return out;
}

// The chart's projection in PROJ terms, from its KNP and KNQ lines.
std::string projOf(const HeaderLines &lines) {
  const std::string pr = keyOf(lines, "KNP", "PR"), pp = keyOf(lines, "KNP", "PP");
  if (pr.find("LAMBERT") != std::string::npos) {
    const std::string p2 = keyOf(lines, "KNQ", "P2"), p3 = keyOf(lines, "KNQ", "P3");
    return "+proj=lcc +lat_1=" + p2 + " +lat_2=" + p3 + " +lat_0=" + p2 + " +lon_0=" + pp +
           " +ellps=WGS84";
  }
  return "+proj=poly +lat_0=0 +lon_0=" + pp + " +ellps=WGS84";
}

std::vector<XY> interiorGrid(int w, int h) {
  std::vector<XY> g;
  for (int i = 0; i < 7; i++)
    for (int j = 0; j < 7; j++) g.push_back({w * (0.1 + 0.8 * i / 6), h * (0.1 + 0.8 * j / 6)});
  return g;
}

double largestDistance(const std::vector<XY> &a, const std::vector<XY> &b) {
  if (a.size() != b.size() || a.empty()) return INFINITY;
  double d = 0;
  for (size_t i = 0; i < a.size(); i++)
    d = std::max(d, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
  return d;
}

// GDAL's first-order fit of the REF points on the chart's plane, used to
// place the positions (longitude, latitude) on the chart.
std::vector<XY> gdalPixels(const std::string &proj, const std::vector<Ref> &refs,
                           const std::vector<XY> &lonLat) {
  std::vector<XY> refLonLat;
  for (const Ref &r : refs) refLonLat.push_back({r.lon, r.lat});
  const std::vector<XY> refPlane = kavtest::projTransform(kavtest::kWgs84LonLat, proj, refLonLat);
  const std::vector<XY> plane = kavtest::projTransform(kavtest::kWgs84LonLat, proj, lonLat);
  if (refPlane.size() != refs.size() || plane.size() != lonLat.size()) return {};
  std::ostringstream gcps;
  gcps.precision(17);
  for (size_t i = 0; i < refs.size(); i++)
    gcps << " -gcp " << refs[i].x << " " << refs[i].y << " " << refPlane[i].x << " "
         << refPlane[i].y;
  return kavtest::gdalTransform("-order 1 -i" + gcps.str(), plane);
}

class RealChartGeorefTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    m_charts = realCharts();
  }
  std::unique_ptr<TestChart> openVariant(const RealChart &c, const HeaderLines &lines,
                                         const std::string &name, int *init) {
    const std::string path = s_dir + "/" + name + ".BAP";
    std::unique_ptr<TestChart> chart(new TestChart);
    *init = writeVariant(c.kap, lines, path) ? chart->Init(path, 0) : -1;
    fs::remove(path);
    return chart;
  }
  // The chart with a 64 x 64 raster of its own, for tests of its placement only.
  std::unique_ptr<TestChart> openSmall(HeaderLines lines, const std::string &name, int *init) {
    bapfix::BapDraft draft;
    for (std::string &l : lines)
      if (startsWith(l, "BSB/")) {
        const size_t at = l.find("RA="), end = l.find(',', l.find(',', at) + 1);
        l = l.substr(0, at) + "RA=64,64" + (end == std::string::npos ? "" : l.substr(end));
      }
    for (const std::string &l : lines)
      if (startsWith(l, "IFM/")) draft.bitsPerPixel = atoi(l.c_str() + 4);
    draft.lines = lines;
    draft.image = bapfix::IndexImage(64, 64);
    const std::string path = s_dir + "/" + name + ".BAP";
    std::unique_ptr<TestChart> chart(new TestChart);
    *init = bapfix::writeBap(path, draft) ? chart->Init(path, 0) : -1;
    fs::remove(path);
    return chart;
  }
  std::vector<RealChart> m_charts;
};

// The chart's own polynomials give the positions of an interior grid and
// the pixels that each position should land on.
struct StoredPlacement {
  std::vector<XY> lonLat, pixels;
};

StoredPlacement storedPlacement(const RealChart &c) {
  StoredPlacement s;
  int width = 0, height = 0;
  for (const std::string &l : c.kap.lines)
    if (startsWith(l, "BSB/")) {
      const size_t at = l.find("RA=");
      if (at != std::string::npos) sscanf(l.c_str() + at, "RA=%d,%d", &width, &height);
    }
  for (const XY &g : interiorGrid(width, height)) {
    const XY p{eval(c.pwx, g.x, g.y), eval(c.pwy, g.x, g.y)};
    s.lonLat.push_back(p);
    s.pixels.push_back({eval(c.wpx, p.x, p.y), eval(c.wpy, p.x, p.y)});
  }
  return s;
}

}  // namespace

// Subsets of 4 to 10 REF points, and all of them: the fit on the chart's
// own projection stays within 3 pixels, or one and a half times GDAL's
// distance, of the chart's own polynomials; an exact fit still reports an
// error factor.
TEST_F(RealChartGeorefTest, ConicChartsWithFewRefPointsStayNearTheirOwnPolynomials) {
  if (!getenv("KAV_REAL_CHARTS")) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  ASSERT_FALSE(m_charts.empty()) << "KAV_REAL_CHARTS holds no chart with its polynomials";
  int checked = 0;
  for (const RealChart &c : m_charts) {
    if (keyOf(c.kap.lines, "KNP", "PR").find("CONIC") == std::string::npos) continue;
    SCOPED_TRACE(c.name);
    const std::string proj = projOf(c.kap.lines);
    const StoredPlacement stored = storedPlacement(c);
    const std::vector<Ref> refs = refsOf(c.kap.lines);
    const int all = int(refs.size());
    for (int k : {4, 5, 6, 7, 8, 9, 10, all}) {
      double worstOurs = 0, worstGdal = 0;
      for (int trial = 0; trial < (k == all ? 1 : 6); trial++) {
        std::mt19937 random(1000 * k + trial);
        std::set<int> chosen;
        while (int(chosen.size()) < k) chosen.insert(int(random() % refs.size()));
        HeaderLines lines;
        std::vector<Ref> subset;
        int index = 0;
        for (const std::string &l : without(c.kap.lines, {"WPX/", "WPY/", "PWX/", "PWY/"})) {
          if (startsWith(l, "REF/") && !chosen.count(index++)) continue;
          lines.push_back(l);
        }
        for (int i : chosen) subset.push_back(refs[i]);
        const std::vector<XY> gdal = gdalPixels(proj, subset, stored.lonLat);
        ASSERT_EQ(stored.lonLat.size(), gdal.size()) << "gdaltransform did not answer";
        const double gdalError = largestDistance(gdal, stored.pixels);

        int init = 0;
        auto chart = openVariant(c, lines, c.name + "-subset", &init);
        ASSERT_EQ(0, init) << k << " points, trial " << trial;
        EXPECT_FALSE(chart->model().use_stored_poly);
        std::vector<XY> ours;
        for (const XY &p : stored.lonLat) {
          double x, y;
          chart->latlong_to_chartpix(p.y, p.x, x, y);
          ours.push_back({x, y});
        }
        const double ourError = largestDistance(ours, stored.pixels);
        EXPECT_LE(ourError, std::max(3.0, 1.5 * gdalError)) << k << " points, trial " << trial;
        EXPECT_GT(chart->GetChartErrorFactor(), 0) << k << " points, trial " << trial;
        worstOurs = std::max(worstOurs, ourError), worstGdal = std::max(worstGdal, gdalError);
        checked++;
      }
      printf("[ table ] %s, %2d REF points, worst of %d: ours %8.2f px, GDAL order 1 %8.2f px\n",
             c.name.c_str(), k, k == all ? 1 : 6, worstOurs, worstGdal);
    }
  }
  if (checked == 0) GTEST_SKIP() << "no conic chart in KAV_REAL_CHARTS";
}

namespace {

double normalised(double lon) {
  const double r = std::remainder(lon, 360);
  return r >= 180 ? r - 360 : r;
}

std::string numberText(double v) {
  char text[40];
  snprintf(text, sizeof text, "%.10f", v);
  return text;
}

// The chart turned by `turn` degrees about pixel (cx, cy): REF pixels turned
// (and rounded, as REF pixels are whole), the polynomials composed with the turn.
HeaderLines turned(const RealChart &c, double turn, double cx, double cy) {
  const double k = std::cos(turn * M_PI / 180), s = std::sin(turn * M_PI / 180);
  const Cubic wpx = combine(k, c.wpx, -s, c.wpy, cx - k * cx + s * cy);
  const Cubic wpy = combine(s, c.wpx, k, c.wpy, cy - s * cx - k * cy);
  const std::array<double, 3> u = {cx - k * cx - s * cy, k, s}, v = {cy + s * cx - k * cy, -s, k};
  const Cubic pwx = compose(c.pwx, u, v), pwy = compose(c.pwy, u, v);
  HeaderLines out;
  int index = 1;
  for (const std::string &l : c.kap.lines) {
    const std::vector<double> n = numbersOf(l);
    if (startsWith(l, "REF/") && n.size() >= 5) {
      const double x = cx + k * (n[1] - cx) - s * (n[2] - cy);
      const double y = cy + s * (n[1] - cx) + k * (n[2] - cy);
      out.push_back(bapfix::refLine(index++, int(std::lround(x)), int(std::lround(y)), n[3], n[4]));
    } else if (startsWith(l, "WPX/")) {
      out.push_back(bapfix::polynomialLine("WPX", {wpx.begin(), wpx.end()}, 3));
    } else if (startsWith(l, "WPY/")) {
      out.push_back(bapfix::polynomialLine("WPY", {wpy.begin(), wpy.end()}, 3));
    } else if (startsWith(l, "PWX/")) {
      out.push_back(bapfix::polynomialLine("PWX", {pwx.begin(), pwx.end()}, 3));
    } else if (startsWith(l, "PWY/")) {
      out.push_back(bapfix::polynomialLine("PWY", {pwy.begin(), pwy.end()}, 3));
    } else {
      out.push_back(l);
    }
  }
  return out;
}

// Every REF and PLY longitude moved by `shift` and written in -180..180 (180
// itself as -180); the
// polynomials moved into the longitudes a chart writes them in: from its
// west edge in -180..180 on, past 180 when it crosses there.
HeaderLines moved(const HeaderLines &lines, double shift, double west) {
  const double domain = shift - 360 * std::floor((west + shift + 180) / 360);
  HeaderLines out;
  for (const std::string &l : lines) {
    const std::vector<double> n = numbersOf(l);
    const bool ref = startsWith(l, "REF/"), ply = startsWith(l, "PLY/");
    Cubic c;
    if ((ref || ply) && n.size() >= 3) {
      const size_t cut = l.rfind(',');
      out.push_back(l.substr(0, cut + 1) + numberText(normalised(n.back() + shift)));
    } else if ((startsWith(l, "WPX/") || startsWith(l, "WPY/")) &&
               polynomialOf(lines, l.substr(0, 3), &c)) {
      const Cubic m = compose(c, {-domain, 1, 0}, {0, 0, 1});
      out.push_back(bapfix::polynomialLine(l.substr(0, 3), {m.begin(), m.end()}, 3));
    } else if (startsWith(l, "PWX/") && polynomialOf(lines, "PWX", &c)) {
      c[0] += domain;
      out.push_back(bapfix::polynomialLine("PWX", {c.begin(), c.end()}, 3));
    } else {
      out.push_back(l);
    }
  }
  return out;
}

}  // namespace

// Turned public charts moved so that 180 degrees runs through them at 49
// places from their west edge to their east edge: with and without stored
// polynomials each lands where the unmoved chart lands, and its extent stays
// narrower than half the earth.
TEST_F(RealChartGeorefTest, TurnedChartsAcrossTheDateLineLandWhereTheUnmovedChartLands) {
  if (!getenv("KAV_REAL_CHARTS")) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  ASSERT_FALSE(m_charts.empty()) << "KAV_REAL_CHARTS holds no chart with its polynomials";
  for (const RealChart &c : m_charts) {
    const StoredPlacement stored = storedPlacement(c);
    double west = 360, east = -360;
    for (const auto &p : plyOf(c.kap.lines))
      west = std::min(west, p[1]), east = std::max(east, p[1]);
    const std::vector<Ref> refs = refsOf(c.kap.lines);
    double cx = 0, cy = 0;
    for (const Ref &r : refs) cx += r.x / refs.size(), cy += r.y / refs.size();
    for (const double turn : {110.0, 250.0})
      for (const bool withPolynomials : {true, false}) {
        SCOPED_TRACE(c.name + " turned " + std::to_string(turn) +
                     (withPolynomials ? " with stored polynomials" : " without"));
        HeaderLines base = turned(c, turn, cx, cy);
        if (!withPolynomials) base = without(base, {"WPX/", "WPY/", "PWX/", "PWY/"});
        int init = 0;
        auto unmoved = openSmall(base, "unmoved", &init);
        ASSERT_EQ(0, init);
        std::vector<XY> expected;
        for (const XY &p : stored.lonLat) {
          double x, y;
          unmoved->latlong_to_chartpix(p.y, p.x, x, y);
          expected.push_back({x, y});
        }
        double worst = 0;
        for (int j = 0; j <= 48; j++) {
          const double shift = 180 - (west + (east - west) * j / 48);
          auto chart = openSmall(moved(base, shift, west), "moved", &init);
          ASSERT_EQ(0, init) << "180 degrees at " << j << "/48";
          std::vector<XY> pixels;
          for (const XY &p : stored.lonLat) {
            double x, y;
            chart->latlong_to_chartpix(p.y, normalised(p.x + shift), x, y);
            pixels.push_back({x, y});
          }
          const double d = largestDistance(pixels, expected);
          EXPECT_LE(d, 2.0) << "180 degrees at " << j << "/48";
          worst = std::max(worst, d);
          ExtentPI extent;
          chart->GetChartExtent(&extent);
          EXPECT_GT(extent.ELON - extent.WLON, 0) << "180 degrees at " << j << "/48";
          EXPECT_LT(extent.ELON - extent.WLON, 180) << "180 degrees at " << j << "/48";
        }
        printf("[ table ] %s turned %3.0f, %s: worst distance from the unmoved chart %.3g px\n",
               c.name.c_str(), turn, withPolynomials ? "stored" : "fitted", worst);
      }
  }
}
