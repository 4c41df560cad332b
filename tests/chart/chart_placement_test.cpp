// Where charts land in the cases that hang on one step each: a Mercator
// view east of 180 degrees, the datum adjustment before and after a view, the DTM shift
// of the coverage, the skewed view of a chart without georeference, and REF
// and PLY lines that do not parse.
#include <climits>
#include <cmath>

#include "chart_fixture.h"
#include "chart_helpers.h"
#include "proj_points.h"

using namespace charttest;
using bapfix::MercatorChartOptions;
using kavtest::XY;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Chart pixels spread over the interior of a w x h chart.
std::vector<XY> interior(int w, int h) {
  std::vector<XY> pixels;
  for (double fx : {0.15, 0.4, 0.6, 0.85})
    for (double fy : {0.2, 0.5, 0.8}) pixels.push_back({fx * (w - 1), fy * (h - 1)});
  return pixels;
}

MercatorChartOptions acrossTheDateLine(bool stored) {
  MercatorChartOptions o;
  o.west = 179.9, o.east = 180.1, o.storedPolynomials = stored;
  return o;
}

}  // namespace

TEST_F(ChartTest, MercatorViewEastOfTheDateLine) {
  auto chart =
      open(wrapLongitudes(bapfix::makeMercatorChart(acrossTheDateLine(false))), "viewdateline.BAP");
  ASSERT_TRUE(chart->model().crosses_dateline);
  ASSERT_FALSE(chart->model().use_stored_poly);
  PlugIn_ViewPort vp = viewOn(*chart, chart->model().pix_per_metre, 480, 240, 200, 150, 2);
  ASSERT_LT(vp.clon, -179.9);  // the chart writes it east of 180
  expectCentredView(*chart, vp);
  // Twenty chart pixels right and down are ten view pixels at factor 2.
  double lat, lon;
  int px, py;
  chart->chartpix_to_latlong(500, 260, &lat, &lon);
  chart->latlong_to_viewpix(lat, lon, vp, &px, &py);
  EXPECT_NEAR(110, px, 1);
  EXPECT_NEAR(85, py, 1);
  double backLat, backLon;
  chart->viewpix_to_latlong(vp, 110, 85, &backLat, &backLon);
  EXPECT_NEAR(lat, backLat, 1e-3);
  EXPECT_NEAR(lon, backLon, 1e-3);
}

// REF points in the chart's own datum; WGS 84 positions come from PROJ's
// three-parameter shift (or the DTM shift the chart gives), and land on the
// same pixel before the first view and after a view elsewhere.
TEST_F(ChartTest, DatumAdjustmentIsTheSameBeforeAndAfterAView) {
  const struct {
    const char *datum;
    double north, south, west, east;
    double dtmLat, dtmLon;  // seconds
    const char *proj;       // the datum for PROJ, when the DTM does not give the shift
  } cases[] = {
      {"European 1950", 50.40, 50.30, -4.20, -4.05, 0, 0,
       "+proj=longlat +ellps=intl +towgs84=-87,-98,-121,0,0,0,0"},
      {"Tokyo", 35.70, 35.60, 139.70, 139.85, 0, 0,
       "+proj=longlat +ellps=bessel +towgs84=-128,481,664,0,0,0,0"},
      {"WGS84", 50.40, 50.30, -4.20, -4.05, 3.6, -7.2, nullptr},
      {"European 1950", 50.40, 50.30, -4.20, -4.05, -2.5, 4.25, nullptr},
  };
  int k = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.datum) + (c.proj ? "" : " with DTM"));
    MercatorChartOptions o;
    o.datum = c.datum, o.north = c.north, o.south = c.south, o.west = c.west, o.east = c.east;
    bapfix::BapDraft draft =
        replaced(bapfix::makeMercatorChart(o), "DTM/", bapfix::dtmLine(c.dtmLat, c.dtmLon));
    auto chart = open(draft, "datum" + std::to_string(k++) + ".BAP");
    const bapfix::ChartGrid grid = bapfix::gridOf(o);
    const std::vector<XY> pixels = interior(640, 480);
    std::vector<XY> local;
    for (const XY &p : pixels) {
      double lat, lon;
      grid.toLatLon(p.x, p.y, lat, lon);
      local.push_back({lon, lat});
    }
    std::vector<XY> wgs = local;
    if (c.proj) {
      wgs = kavtest::projTransform(c.proj, kavtest::kWgs84LonLat, local);
      ASSERT_EQ(local.size(), wgs.size()) << "gdaltransform did not answer";
    } else {
      for (XY &p : wgs) p.x += c.dtmLon / 3600, p.y += c.dtmLat / 3600;
    }
    std::vector<XY> before;
    for (const XY &p : wgs) {
      double x, y;
      chart->latlong_to_chartpix(p.y, p.x, x, y);
      before.push_back({x, y});
    }
    chart->RenderRegionView(viewOn(*chart, chart->model().pix_per_metre, 60, 50, 120, 100, 1),
                            wxRegion(0, 0, 120, 100));
    for (size_t i = 0; i < wgs.size(); i++) {
      double x, y, lat, lon;
      chart->latlong_to_chartpix(wgs[i].y, wgs[i].x, x, y);
      EXPECT_NEAR(pixels[i].x, before[i].x, 0.2) << "before a view, point " << i;
      EXPECT_NEAR(pixels[i].y, before[i].y, 0.2) << "before a view, point " << i;
      EXPECT_NEAR(pixels[i].x, x, 0.2) << "after a view, point " << i;
      EXPECT_NEAR(pixels[i].y, y, 0.2) << "after a view, point " << i;
      chart->chartpix_to_latlong(pixels[i].x, pixels[i].y, &lat, &lon);
      EXPECT_NEAR(wgs[i].y, lat, 3e-5);
      EXPECT_NEAR(wgs[i].x, lon, 3e-5);
    }
  }
}

// A chart on a known datum without a DTM line: its coverage and extent
// lie where PROJ puts its PLY points on WGS 84, within a pixel.
TEST_F(ChartTest, CoverageOfAKnownDatumIsShiftedAsItsConversionsAre) {
  const struct {
    const char *datum, *proj;
  } cases[] = {{"European 1950", "+proj=longlat +ellps=intl +towgs84=-87,-98,-121"},
               {"Tokyo", "+proj=longlat +ellps=bessel +towgs84=-128,481,664"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.datum);
    bapfix::BapDraft draft = without(bapfix::makeMercatorChart(), {"DTM/"});
    for (std::string &line : draft.lines)
      if (startsWith(line, "KNP/")) {
        const size_t at = line.find("GD=") + 3;
        line = line.substr(0, at) + c.datum + line.substr(line.find(',', at));
      }
    std::vector<XY> ply;
    for (const std::string &line : draft.lines) {
      int index;
      double lat, lon;
      if (sscanf(line.c_str(), "PLY/%d,%lf,%lf", &index, &lat, &lon) == 3)
        ply.push_back({lon, lat});
    }
    const std::vector<XY> wgs84 = kavtest::projTransform(c.proj, kavtest::kWgs84LonLat, ply);
    ASSERT_EQ(ply.size(), wgs84.size()) << "gdaltransform did not answer";
    auto chart = open(draft, "knowndatum.BAP");
    ASSERT_EQ(int(ply.size()), chart->GetCOVRTablenPoints(0));
    const float *table = chart->GetCOVRTableHead(0);
    double south = 90, west = 180;
    for (size_t i = 0; i < wgs84.size(); i++) {
      double x, y, ex, ey;
      chart->latlong_to_chartpix(table[2 * i], table[2 * i + 1], x, y);
      chart->latlong_to_chartpix(wgs84[i].y, wgs84[i].x, ex, ey);
      EXPECT_LE(std::hypot(x - ex, y - ey), 1.0) << i;
      south = std::min(south, wgs84[i].y), west = std::min(west, wgs84[i].x);
    }
    ExtentPI extent;
    chart->GetChartExtent(&extent);
    EXPECT_NEAR(south, extent.SLAT, 1e-5);
    EXPECT_NEAR(west, extent.WLON, 1e-5);
  }
}

// A chart without georeference (here a conic chart opened for its header
// only) shows a plain Mercator view turned by the view's skew: a point
// north of the centre moves clockwise by the skew, one east of it likewise.
TEST_F(ChartTest, ViewWithoutGeoreferenceTurnsWithItsSkew) {
  const bapfix::BapDraft draft =
      replaced(bapfix::makeMercatorChart(), "KNP/",
               bapfix::knpLine(5000, "WGS84", "LAMBERT CONFORMAL CONIC", -4.1));
  auto chart = open(draft, "noreference.BAP", 1);
  ASSERT_FALSE(chart->model().use_stored_poly);
  for (const double skewDeg : {30.0, 90.0, -50.0}) {
    SCOPED_TRACE(skewDeg);
    PlugIn_ViewPort vp;
    vp.clat = 50.35, vp.clon = -4.1, vp.view_scale_ppm = 0.05, vp.pix_width = 400;
    vp.pix_height = 300, vp.skew = skewDeg * kPi / 180;
    const struct {
      double lat, lon, bearing;  // degrees clockwise from north, on the plain view
    } points[] = {{50.37, -4.1, 0}, {50.35, -4.06, 90}, {50.335, -4.1, 180}};
    for (const auto &p : points) {
      int px, py;
      chart->latlong_to_viewpix(p.lat, p.lon, vp, &px, &py);
      const double bearing = std::atan2(px - 200, 150 - py) * 180 / kPi;
      EXPECT_NEAR(0, std::remainder(bearing - (p.bearing + skewDeg), 360), 1.0) << p.bearing;
      double lat, lon;
      chart->viewpix_to_latlong(vp, px, py, &lat, &lon);
      EXPECT_NEAR(p.lat, lat, 5e-4) << p.bearing;
      EXPECT_NEAR(p.lon, lon, 5e-4) << p.bearing;
    }
  }
}

TEST_F(ChartTest, RefAndPlyLinesThatDoNotParseAreLeftOut) {
  const bapfix::BapDraft good = bapfix::makeMercatorChart();
  const struct {
    const char *line, *log;
  } cases[] = {
      {"REF/5,320,240,50.35", "   KAV_PI: chart REF line does not parse, left out: "},
      {"REF/5,320.5,240,50.35,-4.125", "   KAV_PI: chart REF line does not parse, left out: "},
      {"REF/5,3000000000,240,50.35,-4.125", "   KAV_PI: chart REF line does not parse, left out: "},
      {"REF/5,320,240,nan,-4.125", "   KAV_PI: chart REF line does not parse, left out: "},
      {"REF/five,320,240,50.35,-4.125", "   KAV_PI: chart REF line does not parse, left out: "},
      {"PLY/5,50.35", "   KAV_PI: chart PLY line does not parse, left out: "},
      {"PLY/5,50.35,inf", "   KAV_PI: chart PLY line does not parse, left out: "},
  };
  int k = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    m_log.lines.clear();
    bapfix::BapDraft draft = good;
    draft.lines.push_back(c.line);
    const std::string name = "badline" + std::to_string(k++) + ".BAP";
    auto chart = open(draft, name);
    EXPECT_TRUE(m_log.containsPart(c.log + s_dir + "/" + name));
    EXPECT_EQ(4u, chart->model().ref_points.size());
    EXPECT_EQ(4, chart->GetCOVRTablenPoints(0));
    EXPECT_LE(chart->GetChartErrorFactor(), 0.02);
    ExtentPI extent;
    chart->GetChartExtent(&extent);
    EXPECT_NEAR(50.30, extent.SLAT, 1e-5);
    EXPECT_NEAR(-4.05, extent.ELON, 1e-5);
  }
}

// Pixel coordinates at the ends of the int range open, convert and draw
// without overflowing (the sanitizer build stops on any that does).
TEST_F(ChartTest, RefPixelsAtTheIntegerLimits) {
  bapfix::BapDraft draft = without(bapfix::makeMercatorChart(), {"REF/"});
  draft.lines.push_back("REF/1,2147483647,0,50.40,-4.20");
  draft.lines.push_back("REF/2,-2147483648,0,50.40,-4.05");
  draft.lines.push_back("REF/3,0,2147483647,50.30,-4.05");
  draft.lines.push_back("REF/4,0,-2147483648,50.30,-4.20");
  for (const bool stored : {false, true}) {
    bapfix::BapDraft d = draft;
    if (stored)
      for (const char *tag : {"WPX", "WPY", "PWX", "PWY"})
        d.lines.push_back(bapfix::polynomialLine(tag, {1e9, 1e9, 1e9, 0, 0, 0, 0, 0, 0, 0}, 1));
    auto chart = open(d, stored ? "limitsstored.BAP" : "limits.BAP");
    ASSERT_EQ(4u, chart->model().ref_points.size());
    for (const int v : {INT_MIN, -1, 0, INT_MAX}) {
      PlugIn_ViewPort vp;
      vp.clat = 50.35, vp.clon = -4.1, vp.view_scale_ppm = chart->model().pix_per_metre;
      vp.pix_width = 64, vp.pix_height = 48, vp.bValid = true;
      double lat, lon, x, y;
      int px, py;
      EXPECT_EQ(0, chart->viewpix_to_latlong(vp, v, v, &lat, &lon));
      EXPECT_EQ(0, chart->latlong_to_viewpix(50.35, -4.1, vp, &px, &py));
      chart->latlong_to_chartpix(50.35, -4.1, x, y);
      chart->RenderRegionView(vp, wxRegion(0, 0, 64, 48));
    }
  }
}
