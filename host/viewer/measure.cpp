#include "measure.h"

#include <cmath>
#include <cstdio>

namespace kavhost {
namespace {

constexpr double kSemiMajor = 6378137;  // WGS 84
constexpr double kFlattening = 1 / 298.257223563;
constexpr double kEcc2 = kFlattening * (2 - kFlattening);
constexpr double kThirdFlattening = kFlattening / (2 - kFlattening);  // n
constexpr double kNauticalMile = 1852;

double radians(double degrees) { return degrees * M_PI / 180.0; }

// Isometric latitude: the Mercator northing over the semi-major axis.
double isometric(double phi) {
  const double e = std::sqrt(kEcc2), s = std::sin(phi);
  return std::atanh(s) - e * std::atanh(e * s);
}

// Length of the meridian from the equator (Helmert's series in n, good to
// well under a millimetre).
double meridianArc(double phi) {
  const double n = kThirdFlattening, n2 = n * n, n3 = n2 * n, n4 = n3 * n;
  const double scale = kSemiMajor / (1 + n) * (1 + n2 / 4 + n4 / 64);
  return scale * (phi - (1.5 * n - 9.0 / 16 * n3) * std::sin(2 * phi) +
                  (15.0 / 16 * n2 - 15.0 / 32 * n4) * std::sin(4 * phi) -
                  35.0 / 48 * n3 * std::sin(6 * phi) + 315.0 / 512 * n4 * std::sin(8 * phi));
}

}  // namespace

Leg rhumbLeg(double lat1, double lon1, double lat2, double lon2) {
  const double phi1 = radians(lat1), phi2 = radians(lat2);
  // The shorter way round in longitude.
  const double dlon = radians(std::remainder(lon2 - lon1, 360.0));
  const double dpsi = isometric(phi2) - isometric(phi1);
  const double dm = meridianArc(phi2) - meridianArc(phi1);
  // Metres of the line per unit of isometric latitude; along a parallel the
  // radius of the parallel.
  const double q = std::fabs(dpsi) > 1e-12
                       ? dm / dpsi
                       : kSemiMajor * std::cos(phi1) /
                             std::sqrt(1 - kEcc2 * std::sin(phi1) * std::sin(phi1));
  Leg leg;
  leg.metres = std::hypot(dm, q * dlon);
  leg.bearing = std::fmod(std::atan2(dlon, dpsi) * 180 / M_PI + 360, 360);
  return leg;
}

std::string legText(const Leg &leg) {
  char text[64];
  // The remainder makes 359.7, which rounds to 360, print as 000.
  const long bearing = std::lround(leg.bearing) % 360;
  if (leg.metres < kNauticalMile)
    std::snprintf(text, sizeof text, "%.0f m %03ld\u00b0T", leg.metres, bearing);
  else
    std::snprintf(text, sizeof text, "%.2f NM %03ld\u00b0T", leg.metres / kNauticalMile, bearing);
  return text;
}

}  // namespace kavhost
