/*
 * Works out a rhumb-line leg from the Mercator-stretched latitudes and turns it into short text;
 * the leg keeps unrounded metres and degrees, and rounding happens only in legText.
 */
#include "measure.h"

#include <cmath>
#include <cstdio>

namespace kavhost {
namespace {

constexpr double kEarthRadius = 6371008.8;  // mean radius, metres
constexpr double kNauticalMile = 1852;

double radians(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace

Leg rhumbLeg(double lat1, double lon1, double lat2, double lon2) {
  const double phi1 = radians(lat1), phi2 = radians(lat2);
  // The shorter way round in longitude.
  const double dlon = radians(std::remainder(lon2 - lon1, 360.0));
  // Zero between equal latitudes, where dphi / dpsi below would be 0 / 0.
  const double dpsi = std::log(std::tan(M_PI / 4 + phi2 / 2) / std::tan(M_PI / 4 + phi1 / 2));
  const double dphi = phi2 - phi1;
  // Along a parallel the stretch of the latitudes is cos(latitude).
  const double q = std::fabs(dpsi) > 1e-12 ? dphi / dpsi : std::cos(phi1);
  Leg leg;
  leg.metres = kEarthRadius * std::hypot(dphi, q * dlon);
  // atan2 gives -180 to 180; adding 360 and taking the remainder turns due west, -90, into 270.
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
