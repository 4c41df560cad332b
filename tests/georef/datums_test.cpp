// Datum names and the Molodensky shift, the shifts checked against PROJ's
// molodensky operation with the same parameters.
#include "datums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Spaces belong to the names: "Astro Beacon  E " with its doubled and trailing space is row 8, and
// dropping either one gives -1. A null or empty name gives -1 as well.
TEST(DatumRowForName, ExactBytesOnly) {
  const struct {
    const char *name;
    int row;
  } cases[] = {
      {"WGS 84", 100},
      {"NAD83", 66},
      {"European 1950", 28},
      {"Adindan", 0},
      {"Zanderij", 101},
      {"Astro Beacon  E ", 8},
      {"Ascension Island  58", 6},
      {"Wake-Eniwetok  60", 98},
      {"Astro Beacon  E", -1},
      {"Astro Beacon E ", -1},
      {"Ascension Island 58", -1},
      {"WGS84", -1},
      {"wgs 84", -1},
      {"WGS 84 ", -1},
      {"", -1},
      {nullptr, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(datumRowForName(c.name), c.row) << (c.name ? c.name : "null");
}

// Looking up a row's own name must lead back to that row, so two rows with one name would fail
// here. The range checks matter because ellipsoidRow is used as an index into kEllipsoids.
TEST(DatumTables, RowsPointIntoEllipsoidTableAndNamesAreUnique) {
  EXPECT_STREQ(kDatums[kDatumRowWGS84].name, "WGS 84");
  EXPECT_STREQ(kEllipsoids[kDatums[kDatumRowWGS84].ellipsoidRow].name, "WGS 84");
  for (int row = 0; row < kDatumCount; row++) {
    EXPECT_GE(kDatums[row].ellipsoidRow, 0);
    EXPECT_LT(kDatums[row].ellipsoidRow, kEllipsoidCount);
    EXPECT_EQ(datumRowForName(kDatums[row].name), row);
  }
}

// Compared exactly: between equal datums no rounding may creep into the position.
TEST(Molodensky, WgsToWgsIsIdentity) {
  for (double lat : {-80.0, 0.0, 45.5}) {
    double outLat, outLon;
    molodenskyShift(lat, 123.25, kDatumRowWGS84, kDatumRowWGS84, &outLat, &outLon);
    EXPECT_EQ(outLat, lat);
    EXPECT_EQ(outLon, 123.25);
  }
}

TEST(Molodensky, MatchesIndependentReference) {
  const struct {
    const char *datum;
    double lat, lon, outLat, outLon;
  } cases[] = {
      {"NAD27 CONUS", 38.25, -77.5, 38.250043567183, -77.499693610892},
      {"European 1950", 48.85, 2.35, 48.849085255774, 2.348714482225},
      // GRS 80 to WGS 84: the flattening difference alone, no longitude change.
      {"NAD83", 53, 10, 52.999999999094, 10},
  };
  for (const auto &c : cases) {
    double outLat, outLon;
    molodenskyShift(c.lat, c.lon, datumRowForName(c.datum), kDatumRowWGS84, &outLat, &outLon);
    EXPECT_NEAR(outLat, c.outLat, 1e-9) << c.datum;
    EXPECT_NEAR(outLon, c.outLon, 1e-9) << c.datum;
  }
  // The NAD83 latitude shift is about 9.06e-10 degrees, smaller than the 1e-9 tolerance above, so
  // the loop would accept an unshifted latitude. The exact comparisons here prove that the
  // latitude moves and the longitude does not.
  double outLat, outLon;
  molodenskyShift(53, 10, 66, kDatumRowWGS84, &outLat, &outLon);
  EXPECT_EQ(outLon, 10);
  EXPECT_NE(outLat, 53);
}

// A bad row on either side counts, including the -1 that the name lookup gives for an unknown
// name. The outputs start at 0 to show that the position is still written to them.
TEST(Molodensky, RowsOutsideTheTableLeaveThePosition) {
  const int rows[][2] = {{-1, 100}, {102, 100}, {28, -1}, {28, 1000}};
  for (const auto &r : rows) {
    double outLat = 0, outLon = 0;
    molodenskyShift(12.5, -7.25, r[0], r[1], &outLat, &outLon);
    EXPECT_EQ(outLat, 12.5);
    EXPECT_EQ(outLon, -7.25);
  }
}

}  // namespace
