// The scales a chart suits: its native resolution times or divided by a
// power of two.
#include <cmath>

#include "chart_model.h"

// Takes the highest step not above the target, or one within 5% of it: p 1000 gives 250 for a
// target of 300, and 500 for 490.
double nearestPreferredScale(const ChartModel &model, double target_scale_ppm) {
  const double t = target_scale_ppm, p = model.pix_per_metre, tolerance = 0.05 * t;
  if (p > t) {
    int d = 1;
    for (; d <= 64; d *= 2)
      if (std::fabs(p / d - t) < tolerance || t > p / d) break;
    // d is 128 here when even p / 64 lies above the target.
    return p / (d > 64 ? 128 : d);
  }
  int m = 1;
  for (; m <= 32; m *= 2) {
    if (std::fabs(m * p - t) < tolerance) break;
    if (m * p > t) {
      // This step passed the target, so go back one: p 100 and target 300 stop at 4 and return
      // 200.
      if (m > 1) m /= 2;
      break;
    }
  }
  return (m > 32 ? 64 : m) * p;
}

double normalScaleMin(const ChartModel &m, double canvas_scale_factor, bool allow_overzoom) {
  return canvas_scale_factor / m.pix_per_metre * (allow_overzoom ? 0.03125 : 0.5);
}

double normalScaleMax(const ChartModel &m, double canvas_scale_factor) {
  return canvas_scale_factor / m.pix_per_metre * 4;
}
