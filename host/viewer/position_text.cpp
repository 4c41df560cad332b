#include "position_text.h"

#include <cmath>
#include <cstdio>

namespace kavhost {
namespace {

// Thousandths of a minute are rounded as a whole, so 59.9996′ carries into
// the next degree instead of showing 60.000′.
std::string degreesMinutes(double value, char positive, char negative) {
  const long long thousandths = std::llround(std::fabs(value) * 60000.0);
  char text[48];
  std::snprintf(text, sizeof text, "%lld\u00b0%02lld.%03lld\u2032%c", thousandths / 60000,
                thousandths % 60000 / 1000, thousandths % 1000,
                value < 0 && thousandths > 0 ? negative : positive);
  return text;
}

std::string decimalDegrees(double value, char positive, char negative) {
  char text[48];
  const bool negativeSide = value < 0 && std::fabs(value) >= 0.000005;
  std::snprintf(text, sizeof text, "%.5f\u00b0%c", std::fabs(value),
                negativeSide ? negative : positive);
  return text;
}

}  // namespace

std::string formatPosition(double lat, double lon, PositionStyle style) {
  // Longitudes past 180 (charts across the date line keep them) read as west.
  lon = std::remainder(lon, 360.0);
  if (style == PositionStyle::DecimalDegrees)
    return decimalDegrees(lat, 'N', 'S') + " " + decimalDegrees(lon, 'E', 'W');
  return degreesMinutes(lat, 'N', 'S') + " " + degreesMinutes(lon, 'E', 'W');
}

}  // namespace kavhost
