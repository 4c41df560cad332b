/*
 * Converts a scale denominator to view pixels per metre, and corrects it by the scale measured
 * between two positions the chart reports.
 */
#include "render_scale.h"

#include <algorithm>
#include <cmath>

#include "viewer/measure.h"

namespace kavhost {

double ppmForScale(double denominator, double canvas) { return canvas / denominator; }

double ppmForTrueScale(double denominator, double canvas,
                       const std::function<double(double ppm)> &trueScaleAt) {
  const double first = ppmForScale(denominator, canvas);
  const double measured = trueScaleAt(first);
  // Asked for 1:50000 but measured at 1:55000, the pixels per metre grow by 1.1.
  return measured > 0 ? first * measured / denominator : first;
}

double trueScaleAtCentre(PlugInChartBase &chart, const PlugIn_ViewPort &vp, double canvas) {
  wxRect source;
  chart.ComputeSourceRectangle(vp, &source);
  const double f = chart.GetRasterScaleFactor();
  // Across a stretch of the middle row shorter than the view, where the
  // scale is the centre's.
  const double half = std::max(1.0, std::min(50.0, vp.pix_width / 4.0));
  const double x = vp.pix_width / 2.0, y = vp.pix_height / 2.0;
  double lat1, lon1, lat2, lon2;
  chart.chartpix_to_latlong(source.x + (x - half) * f, source.y + y * f, &lat1, &lon1);
  chart.chartpix_to_latlong(source.x + (x + half) * f, source.y + y * f, &lat2, &lon2);
  // One sum tests all four, since a NaN or infinity in any of them makes it non-finite.
  if (!std::isfinite(lat1 + lon1 + lat2 + lon2)) return 0;
  // A leg of 1000 metres over 100 view pixels, at 4000 pixels per metre, gives 40000.
  return rhumbLeg(lat1, lon1, lat2, lon2).metres / (2 * half) * canvas;
}

}  // namespace kavhost
