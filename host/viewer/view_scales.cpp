#include "view_scales.h"

#include <algorithm>
#include <cmath>

namespace kavhost {
namespace {

// A scale within 5% of a preferred one counts as that one, as the chart's
// own rounding does.
constexpr double kPreferredTolerance = 0.05;

}  // namespace

double nativePixelsPerMetre(PlugInChartBase &chart) {
  // The largest normal scale is four times native at canvas scale 1.
  return 4.0 / chart.GetNormalScaleMax(1.0, 0);
}

double fitPixelsPerMetre(PlugInChartBase &chart, wxSize view) {
  const double factor = std::max(double(chart.GetSize_X()) / std::max(view.x, 1),
                                 double(chart.GetSize_Y()) / std::max(view.y, 1));
  return nativePixelsPerMetre(chart) / factor;
}

double smallestPixelsPerMetre(PlugInChartBase &chart, wxSize view) {
  const int side = std::max(chart.GetSize_X(), chart.GetSize_Y());
  const double span = nativePixelsPerMetre(chart) * kSmallestChartSpan / std::max(side, 1);
  return std::min(span, fitPixelsPerMetre(chart, view));
}

double largestPixelsPerMetre(PlugInChartBase &chart) {
  // Scale denominators: the smallest one allowed is canvas / ppm at the limit.
  return 1.0 / chart.GetNormalScaleMin(1.0, true);
}

double zoomStep(PlugInChartBase &chart, double ppm, int direction) {
  const double native = nativePixelsPerMetre(chart);
  const double level = std::log2(ppm / native);
  const double next = direction > 0 ? std::floor(level + kPreferredTolerance) + 1
                                    : std::ceil(level - kPreferredTolerance) - 1;
  const double host = std::ldexp(native, int(next));
  // The chart's own preferred scale there, where it offers one.
  const double preferred = chart.GetNearestPreferredScalePPM(host);
  const bool onward = direction > 0 ? preferred > ppm * (1 + 1e-9) : preferred < ppm * (1 - 1e-9);
  return onward ? preferred : host;
}

}  // namespace kavhost
