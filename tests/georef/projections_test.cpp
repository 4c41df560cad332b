// Projections against reference values of an independent implementation
// (PROJ's merc with k_0 0.9996 and tmerc with k_0 1), round trips and domains.
#include "projections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "georef_constants.h"

using namespace georef;

namespace {

// The transverse Mercator tests build their planes from refLon alone, so refLat has no effect in
// their cases.
struct Reference {
  double lat, lon, refLat, refLon;
  double x, y;
};

// WGS 84 as published (NIMA TR8350.2): e^2, e'^2, the semi-minor axis b =
// 6356752.3142 m, so a(1 - e^2) = b^2 / a; and the rectifying radius of the
// meridian, 6367449.1458 m.
TEST(Constants, AreTheirPublishedValues) {
  EXPECT_NEAR(kEcc2, 6.69437999014e-3, 1e-14);
  EXPECT_NEAR(kSecondEcc2, 6.73949674228e-3, 1e-14);
  EXPECT_NEAR(kOneMinusEcc2, 1 - 6.69437999014e-3, 1e-14);
  EXPECT_NEAR(kSemiMajorTimesOneMinusEcc2, 6335439.3272, 1e-3);
  EXPECT_NEAR(kMeridianM0, 6367449.1458, 1e-3);
  EXPECT_NEAR(DEG, 3.14159265358979 / 180, 1e-15);
  EXPECT_NEAR(RAD, 180 / 3.14159265358979, 1e-12);
}

TEST(Mercator, MatchesIndependentReference) {
  // The reference northings count from the equator, so that of the plane's own latitude is
  // subtracted: 54.5 N on a plane at 48 N gives 7227720.19 - 6072655.06 = 1155065.13. The third
  // case, on a plane at the equator, yields the subtracted number itself.
  const Reference cases[] = {
      {54.5, 12.25, 48, 10, 250368.666743152, 7227720.187874421 - 6072655.056021822},
      {-33.75, -30, 48, 10, -4450998.519878251, -3969955.797171189 - 6072655.056021822},
      {48, 10, 0, 10, 0, 6072655.056021822},
  };
  for (const Reference &c : cases) {
    double x, y;
    projectMercator(mercatorPlane(c.refLat, c.refLon), c.lat, c.lon, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-6) << c.lat << " " << c.lon;
    EXPECT_NEAR(y, c.y, 1e-6) << c.lat << " " << c.lon;
  }
}

// The plane keeps its reference latitude's northing from the equator, the
// value PROJ gives for 48 degrees on the same radius.
TEST(Mercator, PlaneHoldsItsReferenceNorthing) {
  EXPECT_NEAR(mercatorPlane(48, 10).refNorthing, 6072655.056021822, 1e-6);
  EXPECT_NEAR(mercatorPlane(0, 10).refNorthing, 0, 1e-6);
  // A plane at a pole can be built; its NaN northing marks it as unusable and carries on into the
  // positions computed from it.
  EXPECT_TRUE(std::isnan(mercatorPlane(90, 10).refNorthing));
  EXPECT_TRUE(std::isnan(sphericalMercatorPlane(-90, 10).refNorthing));
}

TEST(Mercator, ReferencePointIsOrigin) {
  const double refs[][2] = {{0, 0}, {48.25, -4.5}, {-62.125, 170.75}, {89.5, 179.9}};
  for (const auto &r : refs) {
    double x, y, lat, lon;
    projectMercator(mercatorPlane(r[0], r[1]), r[0], r[1], &x, &y);
    // Exact zeros need the point's northing and the plane's refNorthing to come out of the same
    // arithmetic; a rearranged formula in one of them could leave a tiny remainder. The latitude
    // on the way back may differ by 1e-8 degrees, about a millimetre.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    unprojectMercator(mercatorPlane(r[0], r[1]), 0, 0, &lat, &lon);
    EXPECT_EQ(lon, r[1]);
    EXPECT_NEAR(lat, r[0], 1e-8);
  }
}

TEST(Mercator, RoundTripsAcrossLatitudes) {
  for (double lat = -85; lat <= 85; lat += 8.5)
    for (double lon : {-179.5, -3.25, 0.0, 45.0, 179.5}) {
      // Longitudes are compared without regard to full turns: -179.5 lies 181.5 degrees west of
      // the plane's meridian at 2 and must come back as -179.5, not as 180.5.
      double x, y, lat2, lon2;
      projectMercator(mercatorPlane(51.5, 2.0), lat, lon, &x, &y);
      unprojectMercator(mercatorPlane(51.5, 2.0), x, y, &lat2, &lon2);
      EXPECT_NEAR(lat2, lat, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(lon2, lon, 1e-9) << lat << " " << lon;
    }
}

// The spherical inverse undoes z * ln(tan(pi/4 + phi/2)) measured from refLat.
TEST(Mercator, SphericalInverseUndoesSphericalForward) {
  auto north = [](double lat) {
    return kMercatorRadius * std::log(std::tan(kPi / 4 + lat * DEG / 2));
  };
  for (double lat : {-70.0, -12.5, 0.0, 33.0, 60.25, 80.0}) {
    double lat2, lon2;
    // The easting is 2.5 degrees at 111274.963 m per degree on this radius, so the longitude must
    // be -8 + 2.5 = -5.5.
    unprojectSphericalMercator(sphericalMercatorPlane(40, -8), 111274.96299695627 * 2.5,
                               north(lat) - north(40), &lat2, &lon2);
    EXPECT_NEAR(lat2, lat, 1e-9);
    EXPECT_NEAR(lon2, -5.5, 1e-12);
  }
}

TEST(Mercator, PolesAndBeyondGiveNoPosition) {
  // The formula alone does not rule out the north pole: in floating point tan(pi/2) is a huge but
  // finite number, and its logarithm only about 37. Each latitude is tried as the point and then
  // as the reference of the plane, where even an ordinary point or the origin must give NaN.
  for (double lat : {90.0, -90.0, 90.5, double(NAN)}) {
    double x, y;
    projectMercator(mercatorPlane(0, 0), lat, 0, &x, &y);
    EXPECT_TRUE(std::isnan(x) && std::isnan(y)) << lat;
    projectMercator(mercatorPlane(lat, 0), 10, 0, &x, &y);
    EXPECT_TRUE(std::isnan(x) && std::isnan(y)) << lat;
    double la, lo;
    unprojectMercator(mercatorPlane(lat, 0), 0, 0, &la, &lo);
    EXPECT_TRUE(std::isnan(la) && std::isnan(lo)) << lat;
    unprojectSphericalMercator(sphericalMercatorPlane(lat, 0), 0, 0, &la, &lo);
    EXPECT_TRUE(std::isnan(la) && std::isnan(lo)) << lat;
  }
}

TEST(TransverseMercator, MatchesIndependentReference) {
  // All these degrees are exact in binary, such as 53.25 and 6.25, so the casts to float below
  // lose nothing.
  const Reference cases[] = {
      {53.25, 11.5, 0, 9, 166856.946950207, 5905360.095546183},
      {53.25, 9, 0, 9, 0, 5902442.531162656},
      {-20.5, 6.25, 0, 9, -286943.649321768, -2270132.843957193},
  };
  for (const Reference &c : cases) {
    double x, y;
    projectTransverseMercator(transverseMercatorPlane(float(c.refLon)), float(c.lat), float(c.lon),
                              &x, &y);
    EXPECT_NEAR(x, c.x, 1e-3) << c.lat << " " << c.lon;
    EXPECT_NEAR(y, c.y, 1e-3) << c.lat << " " << c.lon;
  }
}

// A chart across 180 degrees gives longitudes in either form. Values from
// gdaltransform -s_srs "+proj=longlat +datum=WGS84"
// -t_srs "+proj=tmerc +lat_0=0 +lon_0=<meridian> +k=1 +ellps=WGS84".
TEST(TransverseMercator, LongitudesAcrossTheDateLine) {
  // The first two cases name one meridian in two ways, 1 degree east of 179.5. A plain difference
  // for -179.5 would be -359 degrees, far outside the range of the projection.
  const Reference cases[] = {
      {-17.25, -179.5, 0, 179.5, 106348.119842745, -1908250.04245518},
      {-17.25, 180.5, 0, 179.5, 106348.119842745, -1908250.04245518},
      {-17.25, 179.25, 0, 179.5, -26585.9799642484, -1907992.01332317},
      {-17.25, 179.5, 0, -179.75, -79759.6198497189, -1908129.62194727},
      {-17.25, -180.5, 0, -179.75, -79759.6198497189, -1908129.62194727},
  };
  for (const Reference &c : cases) {
    double x, y, lat, lon;
    projectTransverseMercator(transverseMercatorPlane(c.refLon), c.lat, c.lon, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-3) << c.lon << " " << c.refLon;
    EXPECT_NEAR(y, c.y, 1e-3) << c.lon << " " << c.refLon;
    unprojectTransverseMercator(transverseMercatorPlane(c.refLon), x, y, &lat, &lon);
    EXPECT_NEAR(lat, c.lat, 1e-7);
    // The inverse may return the other form of the longitude; 180.5 against -179.5 differs by 360,
    // which the remainder turns into 0.
    EXPECT_NEAR(0, std::remainder(lon - c.lon, 360), 1e-7);
  }
}

// On the central meridian y is the meridian arc, here integrated numerically.
TEST(TransverseMercator, CentralMeridianGivesMeridianArc) {
  for (float lat : {-60.5f, 0.0f, 12.25f, 45.0f, 71.75f}) {
    const double phi = double(lat) * DEG;
    const int steps = 20000;
    double arc = 0;
    // Midpoint rule over the meridian's radius of curvature, a(1 - e^2) / (1 - e^2 sin^2 p)^1.5.
    // The step phi / steps carries the sign of the latitude, so southern arcs come out negative
    // like y.
    for (int i = 0; i < steps; i++) {
      const double p = (i + 0.5) * phi / steps, s = std::sin(p);
      arc += kSemiMajorTimesOneMinusEcc2 / std::pow(1 - kEcc2 * s * s, 1.5) * phi / steps;
    }
    double x, y;
    // The second argument, 33, must not shift y, which is still the arc from the equator.
    projectTransverseMercator(transverseMercatorPlane(7.5f, 33.0f), lat, 7.5f, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_NEAR(y, arc, 1e-3) << lat;
  }
}

TEST(TransverseMercator, InverseOfOriginIsReference) {
  double lat, lon;
  // The arguments are longitude first and then latitude, the reverse of mercatorPlane.
  unprojectTransverseMercator(transverseMercatorPlane(-63, 12.5), 0, 0, &lat, &lon);
  EXPECT_DOUBLE_EQ(lat, 12.5);
  EXPECT_DOUBLE_EQ(lon, -63);
}

TEST(TransverseMercator, RoundTripsNearTheCentralMeridian) {
  for (float lat : {-75.0f, -30.5f, 0.0f, 0.25f, 42.0f, 68.5f})
    for (float dlon : {-3.0f, -0.5f, 0.0f, 1.25f, 3.0f}) {
      double x, y, lat2, lon2;
      projectTransverseMercator(transverseMercatorPlane(15.0f), lat, 15.0f + dlon, &x, &y);
      unprojectTransverseMercator(transverseMercatorPlane(15), x, y, &lat2, &lon2);
      EXPECT_NEAR(lat2, lat, 1e-7) << lat << " " << dlon;
      EXPECT_NEAR(lon2, 15.0 + dlon, 1e-7) << lat << " " << dlon;
    }
}

TEST(TransverseMercator, BeyondThePolesGivesNoPosition) {
  double x, y;
  projectTransverseMercator(transverseMercatorPlane(0), 90.5f, 0, &x, &y);
  EXPECT_TRUE(std::isnan(x) && std::isnan(y));
  // Unlike in Mercator, the pole itself lies at a finite distance, so exactly 90 is still a valid
  // latitude.
  projectTransverseMercator(transverseMercatorPlane(0), 90.0f, 3.0f, &x, &y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

}  // namespace
