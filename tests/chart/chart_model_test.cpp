// The chart's model made from a header value, with no server: conversions,
// placement, datum shift, coverage, date line and scale policy as tables of
// operation, tolerance and expected value. The charts' pixel grids lie on a
// PROJ plane at 5 m per pixel; every expected position below was worked out
// by gdaltransform from that plane, for example (one command line)
//   echo "-467350 6480300" | gdaltransform -output_xy
//     -s_srs "+proj=merc +lon_0=0 +k_0=0.9996 +ellps=WGS84" -t_srs "+proj=longlat +ellps=WGS84"
// for pixel (0, 0) of the Mercator chart (plane origin -467350, 6480300,
// pixel x east and y south).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart_model.h"
#include "date_line.h"
#include "point_in_polygon.h"

namespace {

struct Known {
  double px, py, lon, lat;
};

struct GridChart {
  const char *name;
  const char *projection;  // the header's PR text
  double projectionParameter;
  StandardParallels parallels;
  std::vector<Known> points;  // the first five are the chart's REF points
};

// +proj=merc +lon_0=0 +k_0=0.9996 +ellps=WGS84, origin (-467350, 6480300).
const GridChart kMercator = {"mercator",
                             "MERCATOR",
                             50.35,
                             {},
                             {{0, 0, -4.199956462918, 50.399981745768},
                              {999, 0, -4.155067658954, 50.399981745768},
                              {999, 799, -4.155067658954, 50.377028653372},
                              {0, 799, -4.199956462918, 50.377028653372},
                              {500, 400, -4.177489594067, 50.388492232334},
                              {123.5, 456.25, -4.194407146312, 50.386876294968},
                              {800, 100, -4.164009472757, 50.397109629878},
                              {10, 790, -4.199507125541, 50.377287261053}}};

// +proj=tmerc +lat_0=0 +lon_0=-3 +k=1 +ellps=WGS84, origin (-85320, 5586030).
const GridChart kTransverse = {"transverse mercator",
                               "TRANSVERSE MERCATOR",
                               -3,
                               {},
                               {{0, 0, -4.200031116079, 50.400011674535},
                                {999, 0, -4.129791102550, 50.400715086737},
                                {999, 799, -4.128938296072, 50.364807578904},
                                {0, 799, -4.199125320014, 50.364105057760},
                                {500, 400, -4.164435892152, 50.382393057257},
                                {123.5, 456.25, -4.190834227136, 50.379597271979},
                                {800, 100, -4.143674927064, 50.396084327874},
                                {10, 790, -4.198432947900, 50.364516756243}}};

// +proj=lcc +lat_1=49 +lat_2=51 +lat_0=50 +lon_0=-4 +ellps=WGS84, origin
// (-14220, 44510); the chart is fitted on its own projection.
const GridChart kLambert = {"lambert conformal conic",
                            "LAMBERT CONFORMAL CONIC",
                            -4,
                            {2, 49, 51},
                            {{0, 0, -4.200028402658, 50.400037980179},
                             {999, 0, -4.129765440408, 50.400136996910},
                             {999, 799, -4.129668009781, 50.364217884160},
                             {0, 799, -4.199878217533, 50.364118940748},
                             {500, 400, -4.164799799786, 50.382110840975},
                             {123.5, 456.25, -4.191260195226, 50.379541830328},
                             {800, 100, -4.143748270263, 50.395625151510},
                             {10, 790, -4.199177098687, 50.364524737078}}};

// The Mercator plane again, origin (20027000, -1854500): pixel columns 0 to
// about 500 lie west of 180 degrees, the rest east of it.
const GridChart kAcross180 = {"across 180",
                              "MERCATOR",
                              -16.5,
                              {},
                              {{0, 0, 179.977592987812, -16.540487771935},
                               {999, 0, -179.977518208225, -16.540487771935},
                               {999, 799, -179.977518208225, -16.575114159610},
                               {0, 799, 179.977592987812, -16.575114159610},
                               {500, 400, -179.999940143338, -16.557823421623},
                               {700, 200, -179.990953395798, -16.549155793999},
                               {100, 600, 179.982086361582, -16.566490654623}}};

ChartHeader headerOf(const GridChart &g) {
  ChartHeader h;
  h.width = 1000, h.height = 800, h.colourBits = 4, h.scale = 25000;
  h.geodeticDatum = "WGS 84";
  h.projection = projectionFor(g.projection, &h.projectionKnown, &h.lambert);
  h.projectionParameter = g.projectionParameter;
  h.parallels = g.parallels;
  for (size_t k = 0; k < 5; ++k) {
    ReferencePoint p{};
    p.x_valid = p.y_valid = 1;
    p.xr = float(g.points[k].px), p.yr = float(g.points[k].py);
    p.latr = g.points[k].lat, p.lonr = g.points[k].lon;
    h.refs.push_back(p);
  }
  for (size_t k = 0; k < 4; ++k) {
    h.ply.push_back(float(g.points[k].lat));
    h.ply.push_back(float(g.points[k].lon));
  }
  return h;
}

ChartModel modelOf(const ChartHeader &h, std::vector<std::string> *log = nullptr) {
  ChartModel m;
  const ModelFault fault = buildChartModel(h, "test.BAP", [&](const std::string &line) {
    if (log) log->push_back(line);
  }, &m);
  EXPECT_EQ(ModelFault::None, fault);
  return m;
}

enum class Op { ToChartPixel, ToLatLong };

struct Case {
  Op op;
  double in1, in2;
  double tolerance;
  double expect1, expect2;
};

// Both ways at every known point: pixels within a hundredth of a pixel
// (5 cm), positions within 1e-7 degrees (1 cm).
std::vector<Case> casesOf(const GridChart &g) {
  std::vector<Case> cases;
  for (const Known &k : g.points) {
    cases.push_back({Op::ToChartPixel, k.lat, k.lon, 0.01, k.px, k.py});
    cases.push_back({Op::ToLatLong, k.px, k.py, 1e-7, k.lat, k.lon});
  }
  return cases;
}

void expectCases(const ChartModel &m, const DatumShift &shift, const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    double a = 0, b = 0;
    if (c.op == Op::ToChartPixel)
      toChartPixel(m, shift, c.in1, c.in2, a, b);
    else
      toLatLong(m, shift, c.in1, c.in2, &a, &b);
    const char *what = c.op == Op::ToChartPixel ? "to chart pixel" : "to lat/long";
    EXPECT_NEAR(c.expect1, a, c.tolerance) << what << " " << c.in1 << " " << c.in2;
    EXPECT_NEAR(0, std::remainder(c.expect2 - b, 360), c.tolerance)
        << what << " " << c.in1 << " " << c.in2;
  }
}

}  // namespace

TEST(ChartModel, EveryProjectionConvertsAsPROJPlacesItsGrid) {
  const struct {
    const GridChart &chart;
    GeorefPath path;
  } charts[] = {{kMercator, GeorefPath::Mercator},
                {kTransverse, GeorefPath::TransverseMercator},
                {kLambert, GeorefPath::Fitted},
                {kAcross180, GeorefPath::Mercator}};
  for (const auto &c : charts) {
    SCOPED_TRACE(c.chart.name);
    const ChartModel m = modelOf(headerOf(c.chart));
    EXPECT_EQ(c.path, georefPath(m));
    EXPECT_LE(m.error_factor, 0.02);
    EXPECT_EQ(c.path == GeorefPath::Fitted ? GeorefAccuracy::MayBePoor : GeorefAccuracy::Good,
              m.accuracy);
    expectCases(m, m.rest_shift, casesOf(c.chart));
  }
}

// The host's Mercator plane counts the view scale: a grid of 5 plane metres
// per pixel is 0.2 pixels per metre; the scales the chart suits are that
// times or divided by a power of two.
TEST(ChartModel, ScalePolicy) {
  const ChartModel m = modelOf(headerOf(kMercator));
  const double p = m.pix_per_metre;
  EXPECT_NEAR(0.2, p, 0.2 * 1e-9);
  const std::pair<double, double> cases[] = {
      {p, p}, {p / 3, p / 4}, {p * 3, 2 * p}, {p * 1000, 64 * p}, {p / 1000, p / 128}};
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(c.second, nearestPreferredScale(m, c.first));
  EXPECT_DOUBLE_EQ(normalScaleMin(m, 2000, false) / 16, normalScaleMin(m, 2000, true));
  EXPECT_DOUBLE_EQ(8 * normalScaleMin(m, 2000, false), normalScaleMax(m, 2000));
  EXPECT_DOUBLE_EQ(2000 / p * 0.5, normalScaleMin(m, 2000, false));
}

// A view centred on pixel (500, 400) at 2 chart pixels per view pixel, 2000
// by 1600 view pixels, shows chart pixels -1500..2499 by -1200..1999; a
// chart pixel lies within a view pixel of where that puts it.
TEST(ChartModel, AViewIsPlacedFromItsOwnViewport) {
  for (const GridChart *g : {&kMercator, &kTransverse, &kLambert, &kAcross180}) {
    SCOPED_TRACE(g->name);
    const ChartModel m = modelOf(headerOf(*g));
    PlugIn_ViewPort vp;
    vp.clat = g->points[4].lat, vp.clon = g->points[4].lon;
    vp.view_scale_ppm = m.pix_per_metre / 2;
    vp.pix_width = 2000, vp.pix_height = 1600;
    const ViewPlacement placed = placeView(m, vp);
    EXPECT_EQ(2, placed.scale_factor);
    EXPECT_EQ(wxRect(-1500, -1200, 4000, 3200), placed.source);
    for (const Known &k : g->points) {
      int px = 0, py = 0;
      toViewPixel(m, placed, k.lat, k.lon, vp, &px, &py);
      EXPECT_NEAR((k.px + 1500) / 2, px, 1) << k.px << " " << k.py;
      EXPECT_NEAR((k.py + 1200) / 2, py, 1) << k.px << " " << k.py;
    }
  }
}

// A DTM shift of 3.6" north and 7.2" west: each chart pixel lies 0.001
// degrees north and 0.002 degrees west on WGS 84 of where the grid puts it,
// its coverage too, whatever the view.
TEST(ChartModel, TheChartsOwnDatumShiftMovesEveryPosition) {
  ChartHeader h = headerOf(kMercator);
  h.dtmLatSec = 3.6, h.dtmLonSec = -7.2;
  const ChartModel m = modelOf(h);
  std::vector<Case> cases;
  for (const Known &k : kMercator.points) {
    cases.push_back({Op::ToLatLong, k.px, k.py, 1e-7, k.lat + 0.001, k.lon - 0.002});
    cases.push_back({Op::ToChartPixel, k.lat + 0.001, k.lon - 0.002, 0.01, k.px, k.py});
  }
  expectCases(m, m.rest_shift, cases);
  PlugIn_ViewPort vp;
  vp.clat = 50.39, vp.clon = -4.16;
  expectCases(m, datumShiftAt(m, vp.clat, vp.clon), cases);
  EXPECT_NEAR(50.377028653372 + 0.001, m.lat_min, 1e-5);
  EXPECT_NEAR(-4.199956462918 - 0.002, m.lon_min, 1e-5);
}

TEST(ChartModel, CoverageAndExtent) {
  const ChartModel m = modelOf(headerOf(kMercator));
  ASSERT_EQ(1u, m.covr_tables.size());
  EXPECT_EQ(8u, m.covr_tables[0].size());
  EXPECT_NEAR(50.377028653372, m.lat_min, 1e-5);
  EXPECT_NEAR(50.399981745768, m.lat_max, 1e-5);
  EXPECT_NEAR(-4.199956462918, m.lon_min, 1e-5);
  EXPECT_NEAR(-4.155067658954, m.lon_max, 1e-5);
  EXPECT_TRUE(IsPointInPolygon(m.covr_tables[0].data(), 4, -4.17f, 50.39f));
  EXPECT_FALSE(IsPointInPolygon(m.covr_tables[0].data(), 4, -4.10f, 50.39f));

  ChartHeader few = headerOf(kMercator);
  few.ply.resize(4);
  ChartModel unused;
  EXPECT_EQ(ModelFault::FewPlyPoints, describeChart(few, &unused));
}

// Across 180 the extent runs on past 180 and the coverage with it; the
// conversions still give longitudes in -180..180.
TEST(ChartModel, AChartAcrossTheDateLine) {
  const ChartModel m = modelOf(headerOf(kAcross180));
  EXPECT_TRUE(m.crosses_dateline);
  EXPECT_NEAR(179.977592987812, m.lon_min, 1e-4);
  EXPECT_NEAR(-179.977518208225 + 360, m.lon_max, 1e-4);
  for (size_t k = 1; k < m.covr_tables[0].size(); k += 2) EXPECT_GT(m.covr_tables[0][k], 179);
  double lat, lon;
  toLatLong(m, m.rest_shift, 999, 0, &lat, &lon);
  EXPECT_NEAR(-179.977518208225, lon, 1e-7);

  const ChartModel near0 = modelOf(headerOf(kMercator));
  EXPECT_FALSE(near0.crosses_dateline);
}

TEST(DateLine, ChartsThatLieAcross180) {
  const struct {
    std::vector<double> lons;
    bool across;
  } cases[] = {
      {{179.9, -179.9}, true},      {{170, 175, -175}, true},  {{-5, 5}, false},
      {{-179.5, -170}, false},      {{10, 170}, false},        {{NAN, 179, -179}, true},
      {{179.9, 180.1}, true},       {{}, false},
  };
  for (const auto &c : cases) {
    std::string lons;
    for (double l : c.lons) lons += std::to_string(l) + " ";
    EXPECT_EQ(c.across, crossesDateLine(c.lons)) << lons;
  }
}

TEST(PointInPolygon, InsideOutsideAndVertex) {
  const float square[] = {0, 0, 0, 10, 10, 10, 10, 0};  // (lat, lon) pairs
  EXPECT_TRUE(IsPointInPolygon(square, 4, 5, 5));
  EXPECT_FALSE(IsPointInPolygon(square, 4, 15, 5));
  EXPECT_FALSE(IsPointInPolygon(square, 4, 5, -1));
  EXPECT_TRUE(IsPointInPolygon(square, 4, 10, 10));  // a vertex
  EXPECT_TRUE(IsPointInPolygon(square, 4, 0, 0));
  EXPECT_FALSE(IsPointInPolygon(nullptr, 0, 0, 0));
}

// The ray from a point runs east: here only the edge from the last vertex
// back to the first (the polygon's east side) crosses it.
TEST(PointInPolygon, TheClosingEdgeCounts) {
  const float square[] = {0, 10, 0, 0, 10, 0, 10, 10};  // (lat, lon): SE, SW, NW, NE
  EXPECT_TRUE(IsPointInPolygon(square, 4, 5, 5));
  EXPECT_TRUE(IsPointInPolygon(square, 4, 9.5f, 0.5f));
  EXPECT_FALSE(IsPointInPolygon(square, 4, 10.5f, 5));
}
