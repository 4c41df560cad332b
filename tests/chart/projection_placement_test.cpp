// Conic and Transverse Mercator charts placed against PROJ: pixel grids laid
// on the projection's plane by PROJ, the chart's conversions compared with
// PROJ's at interior points, with and without stored polynomials.
#include <cmath>

#include "chart_fixture.h"
#include "chart_helpers.h"
#include "plane_chart.h"

using namespace charttest;
using placement::PlaneChart;
using placement::XY;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;
constexpr double kEcc2 = 0.0066943799901413165;  // WGS 84

// Largest pixel distance between the chart's conversions and PROJ's, from
// position to pixel and from pixel to position (measured back in pixels).
struct PlacementError {
  double toPixel = 0, toPosition = 0;
};

PlacementError placementError(ChartXTR1 &chart, const PlaneChart &plane,
                              const std::vector<XY> &pixels) {
  const std::vector<XY> lonLat = placement::lonLatOfPixels(plane, pixels);
  EXPECT_EQ(pixels.size(), lonLat.size()) << "gdaltransform did not answer";
  PlacementError e;
  std::vector<XY> back;
  for (size_t i = 0; i < lonLat.size(); i++) {
    double x, y, lat, lon;
    chart.latlong_to_chartpix(lonLat[i].y, lonLat[i].x, x, y);
    e.toPixel = std::max(e.toPixel, std::hypot(x - pixels[i].x, y - pixels[i].y));
    chart.chartpix_to_latlong(pixels[i].x, pixels[i].y, &lat, &lon);
    back.push_back({lon, lat});
  }
  const std::vector<XY> backPixels = placement::pixelsOfLonLat(plane, back);
  for (size_t i = 0; i < backPixels.size(); i++)
    e.toPosition = std::max(
        e.toPosition, std::hypot(backPixels[i].x - pixels[i].x, backPixels[i].y - pixels[i].y));
  return e;
}

void expectPlaced(ChartXTR1 &chart, const PlaneChart &plane, const std::vector<XY> &pixels,
                  double tolerance) {
  const PlacementError e = placementError(chart, plane, pixels);
  EXPECT_LT(e.toPixel, tolerance) << "position to pixel";
  EXPECT_LT(e.toPosition, tolerance) << "pixel to position";
}

// Mercator plane metres (radius 0.9996 a) per ground metre at a latitude.
double mercatorScale(double lat) {
  const double s = std::sin(lat * kDeg);
  return 0.9996 * std::sqrt(1 - kEcc2 * s * s) / std::cos(lat * kDeg);
}

PlaneChart conic(const char *projection, const std::string &proj, double meridian, double lat,
                 double lon, double skew) {
  PlaneChart c;
  c.projection = projection, c.proj = proj, c.projectionParameter = meridian;
  c.centreLat = lat, c.centreLon = lon, c.skew = skew;
  return c;
}

PlaneChart lambert(double skew) {
  return conic("LAMBERT CONFORMAL CONIC",
               "+proj=lcc +lat_1=48.1 +lat_0=48.1 +lon_0=-91.5 +k_0=1 +ellps=WGS84", -91.5, 48.1,
               -91.6, skew);
}

PlaneChart polyconic(double skew) {
  return conic("POLYCONIC", "+proj=poly +lat_0=21.3 +lon_0=-157.9 +ellps=WGS84", -157.9, 21.3,
               -157.9, skew);
}

}  // namespace

class PlacementTest : public ChartTest {
 protected:
  std::unique_ptr<TestChart> openPlane(const PlaneChart &plane, const std::vector<XY> &refs,
                                       bool stored, const std::string &name) {
    return open(placement::planeDraft(plane, refs, stored), name);
  }
};

// The skews of two public polyconic charts, and a north-up chart.
TEST_F(PlacementTest, ConicChartsTakeTheirScaleWhateverTheirSkew) {
  const struct {
    const char *name;
    PlaneChart plane;
  } cases[] = {{"lambert45.BAP", lambert(45)},
               {"poly291.BAP", polyconic(291)},
               {"lambert0.BAP", lambert(0)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = openPlane(c.plane, placement::refGrid(1000, 800, 0), true, c.name);
    ASSERT_EQ(PI_PROJECTION_POLYCONIC, chart->GetChartProjection());
    EXPECT_TRUE(chart->model().use_stored_poly);
    // Scale 1:20000 at 254 pixels per inch: 2 m of ground per pixel.
    const double expected = 1 / (2.0 * mercatorScale(c.plane.centreLat));
    EXPECT_NEAR(expected, chart->model().pix_per_metre, expected * 1e-3);
    EXPECT_NEAR(c.plane.skew, chart->GetChartSkew(), 1e-4);
    EXPECT_EQ("---<<< Warning:  Chart georef accuracy may be poor. >>>---", chart->GetExtraInfo());
    EXPECT_LE(chart->GetChartErrorFactor(), 0.02);
  }
}

// With stored polynomials, and with them removed (fitted from the REF
// points), the chart lands where PROJ puts its pixels.
TEST_F(PlacementTest, ConicChartsLandWherePROJPutsThem) {
  const std::vector<XY> grid = placement::interiorPixels(1000, 800, 6, 5);
  for (const PlaneChart &plane : {lambert(45), polyconic(291)})
    for (const bool stored : {true, false}) {
      SCOPED_TRACE(plane.projection + (stored ? " stored" : " fitted"));
      auto chart = openPlane(plane, placement::refGrid(1000, 800, 0), stored, "conic.BAP");
      EXPECT_EQ(stored, chart->model().use_stored_poly);
      EXPECT_LE(chart->GetChartErrorFactor(), 0.02);
      EXPECT_EQ("---<<< Warning:  Chart georef accuracy may be poor. >>>---",
                chart->GetExtraInfo());
      // First-order polynomials stay within a tenth of a pixel of a conic on
      // two kilometres.
      expectPlaced(*chart, plane, grid, 0.1);
      const double expected = 1 / (2.0 * mercatorScale(plane.centreLat));
      EXPECT_NEAR(expected, chart->model().pix_per_metre, expected * 1e-3);
    }
}

// A 1:500,000 chart over two degrees bends away from any plane in degrees:
// its thirteen REF points support a cubic, which lands within a twentieth
// of a pixel where a plane misses by pixels.
TEST_F(PlacementTest, LargeConicChartIsFittedToTheOrderItsPointsSupport) {
  PlaneChart plane = lambert(0);
  plane.width = 3000, plane.height = 2000, plane.scale = 500000;
  auto chart = openPlane(plane, placement::refGrid(3000, 2000, 3), false, "largeconic.BAP");
  EXPECT_FALSE(chart->model().use_stored_poly);
  expectPlaced(*chart, plane, placement::interiorPixels(3000, 2000, 7, 6), 0.05);
}

TEST_F(PlacementTest, ConicChartNeedsThreeRefPointsNotInALine) {
  const PlaneChart plane = lambert(30);
  const struct {
    const char *name;
    std::vector<XY> refs;
    int init;
  } cases[] = {{"tworefs.BAP", {{0, 0}, {999, 799}}, 2},
               {"inaline.BAP", {{0, 0}, {500, 400}, {999, 799}}, 2},
               {"threerefs.BAP", {{0, 0}, {999, 0}, {500, 799}}, 0}};
  for (const auto &c : cases) {
    m_log.lines.clear();
    TestChart chart;
    const std::string path = write(placement::planeDraft(plane, c.refs, false), c.name);
    EXPECT_EQ(c.init, chart.Init(path, 0)) << c.name;
    EXPECT_EQ(
        c.init == 2,
        m_log.containsPart("   KAV_PI: chart needs at least 3 REF points not in one line: " + path))
        << c.name;
    EXPECT_EQ(c.init == 0, chart.IsReadyToRender()) << c.name;
  }
  // Three points fit exactly and leave none to check the fit against.
  TestChart three;
  ASSERT_EQ(0,
            three.Init(write(placement::planeDraft(plane, cases[2].refs, false), "three.BAP"), 0));
  EXPECT_GT(three.GetChartErrorFactor(), 0.02);
  EXPECT_EQ("---<<< Warning:  Chart georef accuracy is poor. >>>---", three.GetExtraInfo());
}

TEST_F(PlacementTest, ConicChartWithBrokenStoredPolynomialsFallsBackToTheFit) {
  const PlaneChart plane = polyconic(291);
  bapfix::BapDraft draft = placement::planeDraft(plane, placement::refGrid(1000, 800, 1), true);
  draft = replaced(draft, "PWX/", bapfix::polynomialLine("PWX", {-150, 0.001, 0}, 1));
  auto chart = open(draft, "conicfallback.BAP");
  EXPECT_TRUE(m_log.containsPart("   Trying again with internally calculated georef solution "));
  EXPECT_TRUE(m_log.containsPart("   Result: OK, Internal georef solution used."));
  EXPECT_FALSE(chart->model().use_stored_poly);
  expectPlaced(*chart, plane, placement::interiorPixels(1000, 800, 4, 4), 0.1);
}

// Transverse Mercator at 2.5 degrees from its meridian, and across 180
// degrees with the meridian given on either side of it.
TEST_F(PlacementTest, TransverseMercatorLandsWherePROJPutsIt) {
  const struct {
    const char *name;
    double meridian, centreLat, centreLon;
  } cases[] = {{"tm.BAP", 9, 53.25, 11.5},
               {"tm180.BAP", 180, -16.5, 179.995},
               {"tmminus180.BAP", -180, -16.5, -179.995}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlaneChart plane;
    plane.projection = "TRANSVERSE MERCATOR";
    plane.proj = "+proj=tmerc +lat_0=0 +lon_0=" + std::to_string(c.meridian) + " +k=1 +ellps=WGS84";
    plane.projectionParameter = c.meridian;
    plane.centreLat = c.centreLat, plane.centreLon = c.centreLon;
    plane.scale = 50000;
    auto chart = openPlane(plane, placement::refGrid(1000, 800, 1), false, c.name);
    ASSERT_EQ(PI_PROJECTION_TRANSVERSE_MERCATOR, chart->GetChartProjection());
    EXPECT_LE(chart->GetChartErrorFactor(), 0.02);
    expectPlaced(*chart, plane, placement::interiorPixels(1000, 800, 6, 5), 0.01);

    // A view on the chart's right half, east of 180 degrees on the date-line charts.
    expectCentredView(*chart, viewOn(*chart, chart->model().pix_per_metre, 800, 400, 200, 150, 2));
  }
}

// Six REF points on a 1:500,000 and a 1:2,000,000 chart: the fit stays on
// the chart's own projection (its two standard parallels read from the KNQ
// line, far from the chart) instead of
// bending through the points, and its error factor comes from each point
// against the fit of the others: one REF point 200 pixels off makes the
// chart "poor", where a fit through every point would report nothing.
TEST_F(PlacementTest, FewRefPointsAreFittedOnTheChartsOwnProjection) {
  PlaneChart secant = conic("LAMBERT CONFORMAL CONIC",
                            "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=48 +lon_0=-91.5 +ellps=WGS84",
                            -91.5, 48.1, -91.6, 30);
  secant.extraLines = {
      "KNQ/EC=RF,GD=NARC,VC=UNKNOWN,SC=MLLW,PC=LC,P1=UNKNOWN,P2=33.000,P3=45.000\n"
      "    P4=UNKNOWN,GC=MN,RM=POLYNOMIAL"};
  PlaneChart poly = polyconic(291);
  for (PlaneChart *p : {&secant, &poly}) p->width = 3000, p->height = 2000, p->scale = 500000;
  secant.scale = 2000000;
  const std::vector<XY> six = {{0, 0},    {2999, 0},   {2999, 1999},
                               {0, 1999}, {1500, 700}, {800, 1400}};
  for (const PlaneChart &plane : {secant, poly}) {
    SCOPED_TRACE(plane.projection);
    auto chart = openPlane(plane, six, false, "sixrefs.BAP");
    expectPlaced(*chart, plane, placement::interiorPixels(3000, 2000, 7, 6), 0.05);
    EXPECT_GT(chart->GetChartErrorFactor(), 0);
    EXPECT_LE(chart->GetChartErrorFactor(), 0.02);
    EXPECT_EQ("---<<< Warning:  Chart georef accuracy may be poor. >>>---", chart->GetExtraInfo());

    bapfix::BapDraft draft = placement::planeDraft(plane, six, false);
    for (std::string &line : draft.lines)
      if (startsWith(line, "REF/5,")) line = "REF/5,1700" + line.substr(line.find(',', 6));
    auto misplaced = open(draft, "misplacedref.BAP");
    EXPECT_GT(misplaced->GetChartErrorFactor(), 0.02);
    EXPECT_EQ("---<<< Warning:  Chart georef accuracy is poor. >>>---", misplaced->GetExtraInfo());
  }
}

// The host's view scale counts pixels per metre of its Mercator plane: a
// Transverse Mercator chart at 41 degrees south drawn at its native
// resolution in a Mercator view keeps its pixels one to one at the view's
// centre, where PROJ's Mercator puts them.
TEST_F(PlacementTest, TransverseMercatorChartIsNativeOnTheHostsMercatorPlane) {
  PlaneChart plane;
  plane.projection = "TRANSVERSE MERCATOR";
  plane.proj = "+proj=tmerc +lat_0=0 +lon_0=173 +k=1 +ellps=WGS84";
  plane.projectionParameter = 173;
  plane.centreLat = -41, plane.centreLon = 173.3;
  plane.scale = 50000;
  auto chart = openPlane(plane, placement::refGrid(1000, 800, 1), false, "tm41s.BAP");
  ASSERT_EQ(PI_PROJECTION_TRANSVERSE_MERCATOR, chart->GetChartProjection());

  const XY centre = {499.5, 399.5};
  const std::vector<XY> pixels = {centre, {549.5, 399.5}, {499.5, 449.5}, {459.5, 369.5}};
  const std::vector<XY> lonLat = placement::lonLatOfPixels(plane, pixels);
  const std::vector<XY> host =
      kavtest::projTransform(kavtest::kWgs84LonLat, "+proj=merc +k_0=0.9996 +ellps=WGS84", lonLat);
  ASSERT_EQ(pixels.size(), host.size()) << "gdaltransform did not answer";
  PlugIn_ViewPort vp;
  vp.clat = lonLat[0].y, vp.clon = lonLat[0].x;
  vp.view_scale_ppm = chart->model().pix_per_metre;
  vp.pix_width = 400, vp.pix_height = 300;
  vp.rv_rect = wxRect(0, 0, 400, 300);
  vp.bValid = true;
  wxRegion valid;
  chart->GetValidCanvasRegion(vp, &valid);
  for (size_t i = 1; i < pixels.size(); i++) {
    const double hostX = 200 + (host[i].x - host[0].x) * vp.view_scale_ppm;
    const double hostY = 150 - (host[i].y - host[0].y) * vp.view_scale_ppm;
    EXPECT_NEAR(200 + pixels[i].x - centre.x, hostX, 0.5) << i;
    EXPECT_NEAR(150 + pixels[i].y - centre.y, hostY, 0.5) << i;
    int px, py;
    chart->latlong_to_viewpix(lonLat[i].y, lonLat[i].x, vp, &px, &py);
    EXPECT_NEAR(hostX, px, 1) << i;
    EXPECT_NEAR(hostY, py, 1) << i;
  }
}

// A 1:2,000,000 chart drawn on a Lambert cone but declared polyconic bends
// away from its declared plane: with a few REF points the fit stays first
// order, with enough to over-determine a higher order it takes the one
// that places points left out better, and lands nearer to PROJ.
TEST_F(PlacementTest, HigherOrderOnlyWhenTheRefPointsOverDetermineIt) {
  PlaneChart plane =
      conic("POLYCONIC", "+proj=lcc +lat_1=30 +lat_2=60 +lat_0=48 +lon_0=-91.5 +ellps=WGS84", -91.5,
            48.1, -91.6, 0);
  plane.width = 3000, plane.height = 2000, plane.scale = 2000000;
  const std::vector<XY> grid = placement::interiorPixels(3000, 2000, 7, 6);
  auto few = openPlane(plane, placement::refGrid(3000, 2000, 2), false, "fewrefs.BAP");
  auto many = openPlane(plane, placement::refGrid(3000, 2000, 5), false, "manyrefs.BAP");
  const PlacementError coarse = placementError(*few, plane, grid);
  const PlacementError fine = placementError(*many, plane, grid);
  printf(
      "[ table ] declared polyconic on a Lambert cone: 8 REF points %.3g px, 29 REF points %.3g "
      "px\n",
      coarse.toPixel, fine.toPixel);
  EXPECT_GT(coarse.toPixel, 1.0);
  EXPECT_LT(fine.toPixel, coarse.toPixel / 4);
}

// REF points read off the chart to the nearest pixel and a little beside
// it (one pixel either way, in turn), on a chart drawn on its own declared
// cone: a higher order would bend through the misreadings, so the fit stays
// first order and lands within a pixel of PROJ between the points.
TEST_F(PlacementTest, MisreadRefPointsKeepTheFitOnItsFirstOrder) {
  PlaneChart plane = lambert(0);
  plane.width = 3000, plane.height = 2000, plane.scale = 100000;
  bapfix::BapDraft draft = placement::planeDraft(plane, placement::refGrid(3000, 2000, 5), false);
  int k = 0;
  for (std::string &line : draft.lines) {
    if (!startsWith(line, "REF/")) continue;
    int index, x, y;
    char rest[128];
    ASSERT_EQ(sscanf(line.c_str(), "REF/%d,%d,%d,%127s", &index, &x, &y, rest), 4) << line;
    const int dx = (k % 3) - 1, dy = ((k / 3) % 3) - 1;
    line = "REF/" + std::to_string(index) + "," + std::to_string(x + dx) + "," +
           std::to_string(y + dy) + "," + rest;
    ++k;
  }
  auto chart = open(draft, "misread.BAP");
  const PlacementError e = placementError(*chart, plane, placement::interiorPixels(3000, 2000, 7, 6));
  printf("[ table ] misread REF points: %.3g px, %.3g px\n", e.toPixel, e.toPosition);
  EXPECT_LT(e.toPixel, 1.0);
  EXPECT_LT(e.toPosition, 1.0);
}

// A polyconic chart whose header gives no projection meridian (PP reads as
// 0, 158 degrees away): the fit takes the meridian through the chart's
// middle, about which it was drawn.
TEST_F(PlacementTest, AMissingProjectionMeridianIsTheChartsMiddle) {
  PlaneChart plane = polyconic(0);
  plane.projectionParameter = 0;
  plane.width = 3000, plane.height = 2000, plane.scale = 500000;
  auto chart = openPlane(plane, placement::refGrid(3000, 2000, 1), false, "nomeridian.BAP");
  ASSERT_TRUE(chart->IsReadyToRender());
  expectPlaced(*chart, plane, placement::interiorPixels(3000, 2000, 7, 6), 0.1);
}

// Standard parallels on both sides of the equator make no cone: the chart
// is still fitted, on the polyconic about its meridian.
TEST_F(PlacementTest, LambertChartWhoseParallelsMakeNoConeIsFittedOnThePolyconic) {
  PlaneChart plane = conic("LAMBERT CONFORMAL CONIC",
                           "+proj=poly +lat_0=0 +lon_0=103.8 +ellps=WGS84", 103.8, 1.25, 103.85, 0);
  plane.extraLines = {"KNQ/EC=RF,GD=WGS84,PC=LC,P1=UNKNOWN,P2=-10.000,P3=10.000"};
  auto chart = openPlane(plane, placement::refGrid(1000, 800, 1), false, "flatcone.BAP");
  ASSERT_TRUE(chart->IsReadyToRender());
  expectPlaced(*chart, plane, placement::interiorPixels(1000, 800, 5, 4), 0.1);
}
