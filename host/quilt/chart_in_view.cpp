#include "chart_in_view.h"

#include <algorithm>
#include <cmath>

namespace kavhost {

bool ChartInView::toChart(double x, double y, Point2 &chartPixel) const {
  double lat, lon;
  if (!m_frame.toLatLon(x, y, lat, lon)) return false;
  m_chart.latlong_to_chartpix(lat, lon, chartPixel.x, chartPixel.y);
  return std::isfinite(chartPixel.x) && std::isfinite(chartPixel.y);
}

bool ChartInView::toView(double cx, double cy, Point2 &viewPixel) const {
  double lat = NAN, lon = NAN;
  m_chart.chartpix_to_latlong(cx, cy, &lat, &lon);
  return std::isfinite(lat) && std::isfinite(lon) && m_frame.toView(lat, lon, viewPixel.x, viewPixel.y);
}

double chartUpDegrees(PlugInChartBase &chart, double lat, double lon) {
  // A thousandth of a degree north: short enough for the grid to be straight.
  const double north = std::min(lat + 0.001, 89.999);
  double x0 = NAN, y0 = NAN, x1 = NAN, y1 = NAN;
  chart.latlong_to_chartpix(lat, lon, x0, y0);
  chart.latlong_to_chartpix(north, lon, x1, y1);
  const double dx = x1 - x0, dy = y1 - y0;
  if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return 0;
  // North lies atan2(dx, -dy) clockwise of the chart's up.
  return -std::atan2(dx, -dy) * 180 / M_PI;
}

}  // namespace kavhost
