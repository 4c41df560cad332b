// Fixture charts made into models with no server process: charts at and
// across the 180 degree meridian (whether they cross it, their extents,
// conversions on either side of it, stored polynomials reached by the
// date-line and phase steps) and coverage moved by a DTM shift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "chart_helpers.h"
#include "proj_points.h"
#include "draft_model.h"

using namespace charttest;
using bapfix::MercatorChartOptions;
using kavtest::XY;

namespace {

// Chart pixels spread over the interior of a w x h chart.
std::vector<XY> interior(int w, int h) {
  std::vector<XY> pixels;
  for (double fx : {0.15, 0.4, 0.6, 0.85})
    for (double fy : {0.2, 0.5, 0.8}) pixels.push_back({fx * (w - 1), fy * (h - 1)});
  return pixels;
}

double chartX(const ChartModel &m, double lat, double lon) {
  double x = 0, y = 0;
  toChartPixel(m, m.rest_shift, lat, lon, x, y);
  return x;
}

}  // namespace

TEST(FixtureModels, ChartAcrossTheDateLine) {
  MercatorChartOptions options;
  options.west = 179.9;
  options.east = 180.1;
  const DraftModel d = modelOfDraft(wrapLongitudes(bapfix::makeMercatorChart(options)));
  ASSERT_EQ(ModelFault::None, d.fault);
  const ChartModel &m = d.model;
  EXPECT_TRUE(m.crosses_dateline);
  EXPECT_LE(m.error_factor, 0.02);
  EXPECT_NEAR(179.9, m.lon_min, 1e-4);
  EXPECT_NEAR(180.1, m.lon_max, 1e-4);
  double x, y, lat, lon;
  toChartPixel(m, m.rest_shift, 50.35, -179.95, x, y);
  EXPECT_NEAR(0.75 * 639, x, 1.0);
  toLatLong(m, m.rest_shift, x, y, &lat, &lon);
  EXPECT_NEAR(-179.95, lon, 1e-6);
}

// Only the coverage tells: the REF points all lie west of the 180 degree
// meridian (at x 0 and 255 of 640, 179.9 to 179.98), the coverage reaches
// 180.1. Its latitudes (about 50) read as longitudes would tell otherwise.
TEST(FixtureModels, CoverageAloneAcrossTheDateLine) {
  MercatorChartOptions options;
  options.west = 179.9;
  options.east = 180.1;
  bapfix::BapDraft draft =
      without(wrapLongitudes(bapfix::makeMercatorChart(options)), {"REF/"});
  const double westOf255 = 179.9 + 0.2 * 255 / 639;
  draft.lines.push_back(bapfix::refLine(1, 0, 0, 50.40, 179.9));
  draft.lines.push_back(bapfix::refLine(2, 255, 0, 50.40, westOf255));
  draft.lines.push_back(bapfix::refLine(3, 255, 479, 50.30, westOf255));
  draft.lines.push_back(bapfix::refLine(4, 0, 479, 50.30, 179.9));
  const DraftModel d = modelOfDraft(draft);
  ASSERT_EQ(ModelFault::None, d.fault);
  EXPECT_TRUE(d.model.crosses_dateline);
  EXPECT_NEAR(179.9, d.model.lon_min, 1e-4);
  EXPECT_NEAR(180.1, d.model.lon_max, 1e-4);
  EXPECT_NEAR(0.75 * 639, chartX(d.model, 50.35, -179.95), 1.0);
}

TEST(FixtureModels, PolygonWestOfTheDateLineMovesEast) {
  MercatorChartOptions options;
  options.west = -190.2;
  options.east = -190.05;
  const DraftModel d = modelOfDraft(bapfix::makeMercatorChart(options), 1);
  ASSERT_EQ(ModelFault::None, d.fault);
  EXPECT_NEAR(169.8, d.model.lon_min, 1e-4);
  EXPECT_NEAR(169.95, d.model.lon_max, 1e-4);
}

TEST(FixtureModels, WideChartWithBothSignsIsNotMovedAcrossTheDateLine) {
  MercatorChartOptions options;
  options.west = -85;
  options.east = 85;
  options.north = 10;
  options.south = -10;
  const DraftModel d = modelOfDraft(bapfix::makeMercatorChart(options));
  ASSERT_EQ(ModelFault::None, d.fault);
  EXPECT_FALSE(d.model.crosses_dateline);
  EXPECT_NEAR(-85, d.model.lon_min, 1e-4);
  EXPECT_NEAR(85, d.model.lon_max, 1e-4);
}

// The coverage polygon is the PLY polygon moved by the DTM shift.
TEST(FixtureModels, CoverageCarriesTheDtmShift) {
  // On a chart of a known datum as well: the DTM shift is the chart's own word.
  for (const char *datum : {"WGS84", "European 1950"}) {
    SCOPED_TRACE(datum);
    bapfix::BapDraft draft =
        replaced(bapfix::makeMercatorChart(), "DTM/", bapfix::dtmLine(36, -72));
    for (std::string &line : draft.lines)
      if (startsWith(line, "KNP/")) {
        const size_t at = line.find("GD=") + 3;
        line = line.substr(0, at) + datum + line.substr(line.find(',', at));
      }
    const DraftModel d = modelOfDraft(draft);
    ASSERT_EQ(ModelFault::None, d.fault);
    std::vector<float> expected;
    for (const std::string &line : draft.lines) {
      int index;
      double lat, lon;
      if (sscanf(line.c_str(), "PLY/%d,%lf,%lf", &index, &lat, &lon) != 3) continue;
      expected.push_back(float(double(float(lat)) + 36 / 3600.));
      expected.push_back(float(double(float(lon)) - 72 / 3600.));
    }
    ASSERT_EQ(1u, d.model.covr_tables.size());
    const std::vector<float> &table = d.model.covr_tables[0];
    ASSERT_EQ(expected.size(), table.size());
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(expected[i], table[i]) << i;
    EXPECT_NEAR(50.30 + 0.01, d.model.lat_min, 1e-5);
    EXPECT_NEAR(-4.20 - 0.02, d.model.lon_min, 1e-5);
  }
}

// Stored polynomials in longitudes beyond 180 (reached by the date-line
// step), and in longitudes moved by a phase of 180 (reached by the CPH
// step): both charts land on their grid and give longitudes in -180..180.
TEST(FixtureModels, StoredPolynomialsAcrossTheDateLineAndWithAPhase) {
  MercatorChartOptions centred;
  centred.west = -0.1, centred.east = 0.1, centred.storedPolynomials = true;
  bapfix::BapDraft phased = movedLongitudes(bapfix::makeMercatorChart(centred), 180);
  phased.lines.push_back("CPH/180.0");
  MercatorChartOptions acrossTheDateLine;
  acrossTheDateLine.west = 179.9, acrossTheDateLine.east = 180.1;
  acrossTheDateLine.storedPolynomials = true;
  const struct {
    const char *name;
    bapfix::BapDraft draft;
    MercatorChartOptions grid;
    double gridShift;  // grid longitude = chart longitude + shift
  } cases[] = {
      {"across the date line", wrapLongitudes(bapfix::makeMercatorChart(acrossTheDateLine)),
       acrossTheDateLine, 0},
      {"with a phase", phased, centred, -180},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const DraftModel d = modelOfDraft(c.draft);
    ASSERT_EQ(ModelFault::None, d.fault);
    const ChartModel &m = d.model;
    ASSERT_TRUE(m.use_stored_poly);
    EXPECT_TRUE(m.crosses_dateline);
    const bapfix::ChartGrid grid = bapfix::gridOf(c.grid);
    for (const XY &p : interior(640, 480)) {
      double lat, gridLon, x, y, backLat, backLon;
      grid.toLatLon(p.x, p.y, lat, gridLon);
      const double lon = std::remainder(gridLon - c.gridShift, 360);
      toChartPixel(m, m.rest_shift, lat, lon, x, y);
      EXPECT_NEAR(p.x, x, 0.5) << lat << " " << lon;
      EXPECT_NEAR(p.y, y, 0.5) << lat << " " << lon;
      toLatLong(m, m.rest_shift, p.x, p.y, &backLat, &backLon);
      EXPECT_NEAR(lat, backLat, 1e-5);
      EXPECT_NEAR(0, std::remainder(backLon - lon, 360), 1e-5);
      // In -180..180, as the internal solutions give them.
      EXPECT_LE(std::fabs(backLon), 180) << lat << " " << lon;
    }
  }
}
