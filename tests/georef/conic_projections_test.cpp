// Polyconic and Lambert conformal conic against PROJ, values from
// gdaltransform -s_srs "+proj=longlat +ellps=WGS84" -t_srs "<the PROJ
// string of each case>", and the inverse back to the position.
#include "conic_projections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Case {
  const char *proj;
  ConicPlane plane;
  double lat, lon, x, y;
};

TEST(ConicProjections, MatchPROJAndInvertToTheirPosition) {
  const ConicPlane poly = polyconicPlane(-157.9, 21);
  const ConicPlane secant = lambertPlane(-91.589, 47.033, 48.05, 48);
  const Case cases[] = {
      {"+proj=poly +lat_0=21 +lon_0=-157.9", poly, 21.5, -157.5, 41448.0381930183, 55413.174374141},
      {"+proj=poly +lat_0=21 +lon_0=-157.9", poly, 30.25, -150, 759712.55240347, 1051145.92635651},
      {"+proj=poly +lat_0=21 +lon_0=-157.9", poly, -10, -160, -230241.110126407, -3429664.39397205},
      {"+proj=lcc +lat_1=47.033 +lat_2=48.05 +lat_0=48 +lon_0=-91.589", secant, 48.3, -91.2,
       28861.834723768, 33430.8630456859},
      {"+proj=lcc +lat_1=47.033 +lat_2=48.05 +lat_0=48 +lon_0=-91.589", secant, 40, -80,
       994119.614299268, -816891.976086495},
      {"+proj=lcc +lat_1=-30 +lat_2=-38 +lat_0=-34 +lon_0=147", lambertPlane(147, -30, -38, -34),
       -35, 150, 273200.153790779, -114670.654317466},
      // Tangent, with the position east of the meridian across 180 degrees.
      {"+proj=lcc +lat_1=-17 +lat_0=-17 +lon_0=-179.5 +k_0=1", lambertPlane(-179.5, -17, -17, -17),
       -17, 179.5, -106485.368629977, -271.689961949188},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.proj);
    double x, y, lat, lon;
    projectConic(c.plane, c.lat, c.lon, &x, &y);
    EXPECT_NEAR(c.x, x, 1e-3);
    EXPECT_NEAR(c.y, y, 1e-3);
    unprojectConic(c.plane, c.x, c.y, &lat, &lon);
    EXPECT_NEAR(c.lat, lat, 1e-9);
    EXPECT_NEAR(0, std::remainder(c.lon - lon, 360), 1e-9);
  }
}

TEST(ConicProjections, PositionsOutsideTheProjectionGiveNoPosition) {
  double x, y, lat, lon;
  projectConic(polyconicPlane(0, 0), 90, 10, &x, &y);
  EXPECT_TRUE(std::isnan(x) && std::isnan(y));
  projectConic(lambertPlane(0, 0, 0, 0), 45, 10, &x, &y);  // a cone of angle 0 is no cone
  EXPECT_TRUE(std::isnan(x) && std::isnan(y));
  unprojectConic(polyconicPlane(0, 0), NAN, 0, &lat, &lon);
  EXPECT_TRUE(std::isnan(lat) && std::isnan(lon));
}

}  // namespace
