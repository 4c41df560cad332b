// Ellipsoidal Mercator (Snyder, Map Projections: A Working Manual, 7-7 and
// 7-9 with the conformal-latitude series 3-5) and its spherical inverse.
#include <cmath>
#include <limits>

#include "georef_constants.h"
#include "projections.h"

using namespace georef;

namespace {

const double kEcc = std::sqrt(kEcc2);
constexpr double kE4 = kEcc2 * kEcc2, kE6 = kE4 * kEcc2, kE8 = kE6 * kEcc2;
constexpr double kC2 = 0.003356551468879662;  // e2/2 + 5e4/24 + e6/12 + 13e8/360
constexpr double kC4 = 6.571872710795237e-6;  // 7e4/48 + 29e6/240 + 811e8/11520
constexpr double kC6 = 7 * kE6 / 120 + 81 * kE8 / 1120;
constexpr double kC8 = 4279 * kE8 / 161280;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Northing of a latitude from the equator: z ln(tan(pi/4 + phi/2) ((1 - e sin)/(1 + e sin))^(e/2)).
double isometricNorthing(double lat) {
  // At -90 the tangent falls to 0 and at 90 it has a pole, so both callers test the latitude
  // before coming here. The equator gives ln(1) = 0.
  const double es = kEcc * std::sin(lat * DEG);
  return kMercatorRadius *
         std::log(std::tan(kPi / 4 + lat * DEG / 2) * std::pow((1 - es) / (1 + es), kEcc / 2));
}

}  // namespace

MercatorPlane mercatorPlane(double refLat, double refLon) {
  MercatorPlane plane;
  plane.refLat = refLat, plane.refLon = refLon;
  // A NaN refLat fails the comparison too. The NaN northing then marks the whole plane as unusable
  // for both directions.
  plane.refNorthing = std::fabs(refLat) < 90 ? isometricNorthing(refLat) : kNaN;
  return plane;
}

// The longitude difference is not wrapped: with refLon 179, lon 181 gives x of about 222550 m,
// while -179 lies 358 degrees to the west.
void projectMercator(const MercatorPlane &plane, double lat, double lon, double *x, double *y) {
  // Written as a negated test so that a NaN latitude is caught as well.
  if (!(std::fabs(lat) < 90) || std::isnan(plane.refNorthing)) {
    *x = *y = kNaN;
    return;
  }
  *x = (lon - plane.refLon) * DEG * kMercatorRadius;
  *y = isometricNorthing(lat) - plane.refNorthing;
}

void unprojectMercator(const MercatorPlane &plane, double x, double y, double *lat, double *lon) {
  if (std::isnan(plane.refNorthing)) {
    *lat = *lon = kNaN;
    return;
  }
  *lon = x / kMercatorMetresPerDegree + plane.refLon;
  const double t = std::exp((y + plane.refNorthing) / kMercatorRadius);
  // The exponent above is positive, so xi is the conformal latitude with its sign reversed. The
  // series is odd in xi, and the leading minus below restores the sign.
  const double xi = kPi / 2 - 2 * std::atan(t);
  *lat = -(xi + kC2 * std::sin(2 * xi) + kC4 * std::sin(4 * xi) + kC6 * std::sin(6 * xi) +
           kC8 * std::sin(8 * xi)) *
         RAD;
}

SphericalMercatorPlane sphericalMercatorPlane(double refLat, double refLon) {
  SphericalMercatorPlane plane;
  plane.refLat = refLat, plane.refLon = refLon;
  // With s0 the sine, 0.5 ln((1 + s0) / (1 - s0)) equals ln(tan(pi/4 + phi/2)), the exact
  // counterpart of the inverse below, so y = 0 returns refLat.
  const double s0 = std::sin(refLat * DEG);
  plane.refNorthing =
      std::fabs(refLat) < 90 ? 0.5 * std::log((1 + s0) / (1 - s0)) * kMercatorRadius : kNaN;
  return plane;
}

void unprojectSphericalMercator(const SphericalMercatorPlane &plane, double x, double y,
                                double *lat, double *lon) {
  if (std::isnan(plane.refNorthing)) {
    *lat = *lon = kNaN;
    return;
  }
  *lat = (2 * std::atan(std::exp((plane.refNorthing + y) / kMercatorRadius)) - kPi / 2) * RAD;
  *lon = x / kMercatorMetresPerDegree + plane.refLon;
}
