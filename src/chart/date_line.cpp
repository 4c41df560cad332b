/*
 * Compares the spread of the longitudes in -180..180 and in 0..360: 170 and -170 give 340 and 20,
 * hence a crossing; no finite longitude gives false.
 */
#include "date_line.h"

#include <algorithm>
#include <cmath>

bool crossesDateLine(const std::vector<double> &lons) {
  double low = 360, high = -360, movedLow = 360, movedHigh = -360;
  for (const double lon : lons) {
    if (!std::isfinite(lon)) continue;
    const double v = std::remainder(lon, 360), moved = v < 0 ? v + 360 : v;
    low = std::min(low, v), high = std::max(high, v);
    movedLow = std::min(movedLow, moved), movedHigh = std::max(movedHigh, moved);
  }
  return high - low > 180 && movedHigh - movedLow < high - low;
}
