// The viewer's own small pieces against hand-worked values: the status
// bar's position text, the scale bar's round distances, the clipping of
// outlines far off the view, which positions a coverage polygon holds, and
// which of two charts the quilt puts on top, and the measure's rhumb legs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chart_coverage.h"
#include "chart_outlines.h"
#include "measure.h"
#include "position_text.h"
#include "proj_points.h"
#include "quilt_rule.h"
#include "scale_bar.h"

namespace kavhost {
namespace {

TEST(PositionText, DegreesAndDecimalMinutesOrDecimalDegrees) {
  const struct {
    double lat, lon;
    PositionStyle style;
    const char *text;
  } kCases[] = {
      {-41.0, 173.404667, PositionStyle::DegreesMinutes, "41°00.000′S 173°24.280′E"},
      {50.33, -4.15, PositionStyle::DegreesMinutes, "50°19.800′N 4°09.000′W"},
      // 59.99995 minutes round up into the next degree, never to 60.000.
      {10.9999999, -0.9999999, PositionStyle::DegreesMinutes, "11°00.000′N 1°00.000′W"},
      // A hair south of the equator that rounds to zero is not south.
      {-0.0000001, 0.0, PositionStyle::DegreesMinutes, "0°00.000′N 0°00.000′E"},
      // Longitudes kept above 180 across the date line read as west.
      {-17.5, 190.25, PositionStyle::DegreesMinutes, "17°30.000′S 169°45.000′W"},
      {-41.0, 173.404667, PositionStyle::DecimalDegrees, "41.00000°S 173.40467°E"},
      {-0.000001, -179.999999, PositionStyle::DecimalDegrees, "0.00000°N 180.00000°W"},
  };
  for (const auto &c : kCases) EXPECT_EQ(formatPosition(c.lat, c.lon, c.style), c.text);
}

TEST(ScaleBarChoice, TheLongestRoundDistanceThatFits) {
  const struct {
    double metresPerPixel;
    int maxPixels;
    double metres;
    int pixels;
    const char *label;
  } kCases[] = {
      {10, 150, 1000, 100, "1000 m"},    // 1500 m fit: 1000 m
      {3, 160, 200, 67, "200 m"},        // 480 m: 200 m
      {100, 150, 5 * 1852, 93, "5 NM"},  // 8.1 NM: 5 NM
      {12.35, 150, 1852, 150, "1 NM"},   // just over a mile
      {12.34, 150, 1000, 81, "1000 m"},  // just under
      {0.01, 150, 1, 100, "1 m"},        // far overzoomed
      {20000, 200, 2000 * 1852, 185, "2000 NM"},
  };
  for (const auto &c : kCases) {
    const ScaleBar bar = chooseScaleBar(c.metresPerPixel, c.maxPixels);
    EXPECT_DOUBLE_EQ(bar.metres, c.metres) << c.label;
    EXPECT_EQ(bar.pixels, c.pixels) << c.label;
    EXPECT_EQ(bar.label, c.label);
  }
  for (double unknown : {0.0, -1.0, double(NAN), double(INFINITY)})
    EXPECT_EQ(chooseScaleBar(unknown, 150).pixels, 0);
}

TEST(OutlineClipping, SegmentsAreCutToTheView) {
  const wxRect2DDouble view(0, 0, 100, 50);
  const struct {
    wxPoint2DDouble a, b;
    bool kept;
    wxPoint2DDouble ca, cb;
  } kCases[] = {
      {{10, 10}, {90, 40}, true, {10, 10}, {90, 40}},      // inside: unchanged
      {{-50, 25}, {150, 25}, true, {0, 25}, {100, 25}},    // across
      {{50, -1e12}, {50, 1e12}, true, {50, 0}, {50, 50}},  // far beyond int range
      {{-10, -10}, {-1, 60}, false, {}, {}},               // wholly left
      {{200, 0}, {0, 200}, false, {}, {}},                 // passes the corner outside
      {{-100, 0}, {100, 100}, true, {0, 50}, {0, 50}},     // touches a corner
      {{NAN, 0}, {10, 10}, false, {}, {}},
  };
  for (const auto &c : kCases) {
    wxPoint2DDouble a = c.a, b = c.b;
    ASSERT_EQ(clipSegment(a, b, view), c.kept) << c.a.m_x << "," << c.a.m_y;
    if (!c.kept) continue;
    EXPECT_NEAR(a.m_x, c.ca.m_x, 1e-9);
    EXPECT_NEAR(a.m_y, c.ca.m_y, 1e-9);
    EXPECT_NEAR(b.m_x, c.cb.m_x, 1e-9);
    EXPECT_NEAR(b.m_y, c.cb.m_y, 1e-9);
  }
}

TEST(CoveragePolygon, HoldsWhatLiesInsideAcrossTheDateLineToo) {
  // An L shape, and a chart from 170 E to 170 W kept as 170 to 190.
  const GeoPolygon l = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  const GeoPolygon dateLine = {{-10, 170}, {-10, 190}, {-20, 190}, {-20, 170}};
  const struct {
    const GeoPolygon *polygon;
    double lat, lon;
    bool inside;
  } kCases[] = {
      {&l, 0.5, 0.5, true},         {&l, 0.5, 1.5, true},          {&l, 1.5, 0.5, true},
      {&l, 1.5, 1.5, false},        {&l, 3, 0.5, false},           {&l, -0.5, 0.5, false},
      {&dateLine, -15, 175, true},  {&dateLine, -15, -175, true},  {&dateLine, -15, 185, true},
      {&dateLine, -15, 165, false}, {&dateLine, -15, -165, false}, {&dateLine, -5, -175, false},
  };
  for (const auto &c : kCases)
    EXPECT_EQ(polygonContains(*c.polygon, c.lat, c.lon), c.inside) << c.lat << "," << c.lon;
  EXPECT_FALSE(polygonContains({{0, 0}, {1, 1}}, 0.5, 0.5));
}

// Rhumb legs on the WGS 84 ellipsoid against PROJ's (through gdaltransform):
// along the equator, a parallel and meridians, the shorter way round across
// the 180 degree meridian, and two slanting legs; the texts hold PROJ's
// lengths and bearings as the status bar rounds them.
TEST(Measure, RhumbLegsAlongMeridiansParallelsAndAcrossTheDateLine) {
  const struct {
    double lat1, lon1, lat2, lon2;
    const char *text;
  } cases[] = {
      {0, 0, 0, 1, "60.11 NM 090\u00b0T"},
      {60, 10, 60, 11, "30.13 NM 090\u00b0T"},
      {0, 179.5, 0, -179.5, "60.11 NM 090\u00b0T"},
      {10, -179.5, 10, 179.5, "59.20 NM 270\u00b0T"},
      {50, 5, 51, 5, "60.06 NM 000\u00b0T"},
      {51, 5, 50, 5, "60.06 NM 180\u00b0T"},
      {50, 5, 50.0075, 5, "834 m 000\u00b0T"},
      {50, 5, 50.015, 5, "1668 m 000\u00b0T"},
      {-41.2, 173.1, -41.25, 173.2, "5.43 NM 124\u00b0T"},
      {50.33, -4.2, 50.30, -4.1, "4.25 NM 115\u00b0T"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.lat1) + "," + std::to_string(c.lon1) + " to " +
                 std::to_string(c.lat2) + "," + std::to_string(c.lon2));
    const kavtest::RhumbLine proj = kavtest::projRhumb({c.lon1, c.lat1}, {c.lon2, c.lat2});
    ASSERT_TRUE(std::isfinite(proj.metres)) << "gdaltransform did not answer";
    const Leg leg = rhumbLeg(c.lat1, c.lon1, c.lat2, c.lon2);
    // A ten-thousandth of the length.
    EXPECT_NEAR(leg.metres, proj.metres, proj.metres * 1e-4);
    EXPECT_NEAR(std::remainder(leg.bearing - proj.bearing, 360), 0, 1e-6);
    EXPECT_EQ(legText(leg), c.text);
  }
}

// A chart of the given native scale and edition, as the quilt asks them.
class RankedChart : public PlugInChartBase {
 public:
  RankedChart(int scale, const char *edition) {
    m_Chart_Scale = scale;
    if (*edition) m_EdDate.ParseISODate(edition);
  }
};

// The smaller scale denominator wins; at one scale the later edition, and
// without two editions to compare, the path.
TEST(QuiltRule, TheMoreDetailedChartComesFirst) {
  const struct {
    int scaleA;
    const char *editionA, *pathA;
    int scaleB;
    const char *editionB, *pathB;
    bool aFirst;
  } cases[] = {
      {20000, "2020-01-01", "/z", 50000, "2024-01-01", "/a", true},
      {50000, "2024-01-01", "/a", 20000, "2020-01-01", "/z", false},
      {20000, "2024-03-01", "/z", 20000, "2020-01-01", "/a", true},
      {20000, "2020-01-01", "/a", 20000, "2024-03-01", "/z", false},
      {20000, "", "/a", 20000, "2024-03-01", "/z", true},
      {20000, "2024-03-01", "/z", 20000, "", "/a", false},
      {20000, "2022-05-05", "/b", 20000, "2022-05-05", "/a", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.pathA) + " " + c.editionA + " against " + c.pathB + " " +
                 c.editionB);
    RankedChart a(c.scaleA, c.editionA), b(c.scaleB, c.editionB);
    EXPECT_EQ(moreDetailed({c.pathA, &a}, {c.pathB, &b}), c.aFirst);
    EXPECT_EQ(moreDetailed({c.pathB, &b}, {c.pathA, &a}), !c.aFirst);
  }
}

}  // namespace
}  // namespace kavhost
