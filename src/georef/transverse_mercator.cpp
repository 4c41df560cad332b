// Transverse Mercator on WGS84 with unit scale on the central meridian
// (Snyder, Map Projections: A Working Manual, series 8-9 to 8-15 and 8-17 to 8-25).
#include <cmath>
#include <limits>

#include "georef_constants.h"
#include "projections.h"

using namespace georef;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The number in each of these names is the factor applied to kSecondEcc2, for example 58 *
// 0.0067394967 = 0.3908908. They have to change together with it.
constexpr double k58SecondEcc2 = 0.39089081105203316;
constexpr double k330SecondEcc2 = 2.224033924951223;
constexpr double k9SecondEcc2 = 0.060655470680487905;
constexpr double k252SecondEcc2 = 1.6983531790536615;
constexpr double k8SecondEcc2 = 0.05391597393821147;
// Equals (a - b) / (a + b) for the semi-axes a and b, about 0.00168, which is why the footpoint
// series can stop after a few powers.
const double kE1 = (1 - std::sqrt(kOneMinusEcc2)) / (1 + std::sqrt(kOneMinusEcc2));

// Meridian arc from the equator to latitude phi (radians).
double meridianArc(double phi) {
  // The first coefficient times kSemiMajor is kMeridianM0, the divisor in footpointLatitude; the
  // two must agree or a round trip drifts in latitude.
  return kSemiMajor *
         (0.9983242984527954 * phi - 0.002514607060518705 * std::sin(2 * phi) +
          2.6390465943376213e-6 * std::sin(4 * phi) - 3.4180460865957878e-9 * std::sin(6 * phi));
}

// Footpoint latitude (radians) of a northing, by the rectifying-latitude series.
double footpointLatitude(double y) {
  // mu is the latitude on a sphere with the same meridian length; the sine terms turn it into the
  // geodetic latitude.
  const double mu = y / kMeridianM0, e1 = kE1;
  return mu + (3 * e1 / 2 - 27 * e1 * e1 * e1 / 32) * std::sin(2 * mu) +
         (21 * e1 * e1 / 16 - 55 * e1 * e1 * e1 * e1 / 32) * std::sin(4 * mu) +
         (151 * e1 * e1 * e1 / 96) * std::sin(6 * mu);
}

// Longitude east of the central meridian, in -180..180: the series only
// hold near the meridian, and a chart across 180 degrees meets both forms.
double eastOfMeridian(double lon, double centralMeridian) {
  // remainder picks the nearest multiple of 360: for meridian 177, both 181 and -179 give 4.
  const double d = std::remainder(lon - centralMeridian, 360.0);
  // remainder can return either sign for the opposite meridian; folding to 180 gives it one value.
  return d == -180 ? 180 : d;
}

}  // namespace

TransverseMercatorPlane transverseMercatorPlane(double centralMeridian, double latOffset) {
  TransverseMercatorPlane plane;
  plane.centralMeridian = centralMeridian, plane.latOffset = latOffset;
  return plane;
}

void projectTransverseMercator(const TransverseMercatorPlane &plane, double lat, double lon,
                               double *x, double *y) {
  // The poles are accepted here: a shrinks with cosPhi faster than the tangent terms grow, leaving
  // x near 0 and y near the full meridian arc. NaN is refused.
  if (!(std::fabs(lat) <= 90)) {
    *x = *y = kNaN;
    return;
  }
  const double phi = lat * DEG, sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double n = kSemiMajor / std::sqrt(1 - kEcc2 * sinPhi * sinPhi);
  const double t = std::tan(phi) * std::tan(phi), c = kSecondEcc2 * cosPhi * cosPhi;
  // The series variable: the longitude difference in radians, shortened by the cosine of the
  // latitude.
  const double a = eastOfMeridian(lon, plane.centralMeridian) * DEG * cosPhi;
  const double a2 = a * a, a3 = a2 * a, a4 = a3 * a, a5 = a4 * a, a6 = a5 * a;
  *x = n * (a + (1 - t + c) * a3 / 6 + (5 - 18 * t + t * t + 72 * c - k58SecondEcc2) * a5 / 120);
  *y = meridianArc(phi) + n * std::tan(phi) *
                              (a2 / 2 + (5 - t + 9 * c + 4 * c * c) * a4 / 24 +
                               (61 - 58 * t + t * t + 600 * c - k330SecondEcc2) * a6 / 720);
}

// The series expand around the footpoint, the point of the central meridian with the same y. For x
// = 0 they vanish, leaving phi1 plus latOffset and the central meridian itself. The longitude is
// not wrapped back: 4 degrees east of 177 comes out as 181.
void unprojectTransverseMercator(const TransverseMercatorPlane &plane, double x, double y,
                                 double *lat, double *lon) {
  const double phi1 = footpointLatitude(y), sinPhi1 = std::sin(phi1), cosPhi1 = std::cos(phi1);
  const double w = 1 - kEcc2 * sinPhi1 * sinPhi1;
  // n1 is the radius of curvature across the meridian and r1 the one along it, both at the
  // footpoint.
  const double n1 = kSemiMajor / std::sqrt(w), r1 = kSemiMajorTimesOneMinusEcc2 / std::pow(w, 1.5);
  const double t1 = std::tan(phi1) * std::tan(phi1), c1 = kSecondEcc2 * cosPhi1 * cosPhi1;
  const double d = x / n1, d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d;
  *lat = (phi1 - (n1 * std::tan(phi1) / r1) *
                     (d2 / 2 - (5 + 3 * t1 + 10 * c1 - 4 * c1 * c1 - k9SecondEcc2) * d4 / 24 +
                      (61 + 90 * t1 + 298 * c1 + 45 * t1 * t1 - k252SecondEcc2 - 3 * c1 * c1) * d6 /
                          720)) *
             RAD +
         plane.latOffset;
  *lon = ((d - (1 + 2 * t1 + c1) * d3 / 6 +
           (5 - 2 * c1 + 28 * t1 - 3 * c1 * c1 + k8SecondEcc2 + 24 * t1 * t1) * d5 / 120) /
          cosPhi1) *
             RAD +
         plane.centralMeridian;
}
