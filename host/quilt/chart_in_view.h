// How one chart's pixel grid lies in a view: view coordinates to the chart's
// own pixel coordinates and back, through the view's frame and the chart's
// position-to-pixel conversion. Chart coordinates run from the raster's top
// left corner, pixel (i, j) covering [i, i + 1) x [j, j + 1).
#pragma once

#include "ocpn_plugin.h"
#include "view_frame.h"

namespace kavhost {

struct Point2 {
  double x, y;
};

class ChartInView {
 public:
  ChartInView(PlugInChartBase &chart, const ViewFrame &frame) : m_chart(chart), m_frame(frame) {}
  bool toChart(double x, double y, Point2 &chartPixel) const;
  bool toView(double cx, double cy, Point2 &viewPixel) const;

 private:
  PlugInChartBase &m_chart;
  const ViewFrame &m_frame;
};

// Degrees the chart's up is turned clockwise from north at a position, as
// its grid lies there (its skew, whatever its header says). 0 where the
// chart cannot say.
double chartUpDegrees(PlugInChartBase &chart, double lat, double lon);

}  // namespace kavhost
