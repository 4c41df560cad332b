// The two integer conversions the chart engine uses: round (half away from
// zero) and trunc (toward zero), both kept inside the int range so that a
// wild value from a broken chart never becomes undefined behaviour.
#pragma once

#include <cmath>

namespace chart_rounding {

constexpr double kIntLimit = 1073741824.0;  // 2^30, far beyond any raster or view

inline double clamped(double v) {
  if (!(v == v)) return 0;
  if (v > kIntLimit) return kIntLimit;
  if (v < -kIntLimit) return -kIntLimit;
  return v;
}

inline int roundHalfAway(double v) {
  v = clamped(v);
  return v >= 0 ? int(v + 0.5) : int(v - 0.5);
}

inline int truncToInt(double v) { return int(clamped(v)); }

}  // namespace chart_rounding
