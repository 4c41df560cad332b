// Fixture charts made into models with no server process: charts at and
// across the 180 degree meridian (whether they cross it, their extents,
// conversions on either side of it) and coverage moved by a DTM shift.
#include <gtest/gtest.h>

#include <cstdio>

#include "chart_helpers.h"
#include "draft_model.h"

using namespace charttest;
using bapfix::MercatorChartOptions;

namespace {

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
  const bapfix::BapDraft draft =
      replaced(bapfix::makeMercatorChart(), "DTM/", bapfix::dtmLine(36, -72));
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
