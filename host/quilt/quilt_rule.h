// The host's rule for which chart shows each part of a view: a chart takes
// part when its coverage meets the view and its normal scale range admits
// the view's scale; where charts overlap, the most detailed one wins.
#pragma once

#include <string>
#include <vector>

#include "ocpn_plugin.h"

namespace kavhost {

struct QuiltChart {
  std::string path;
  PlugInChartBase *chart;
};

// GetNormalScaleMin(c, true) <= c / ppm <= GetNormalScaleMax(c, width), with
// c display pixels per metre: scale denominators as the plotter has them.
bool admitsScale(PlugInChartBase &chart, const PlugIn_ViewPort &vp);
// The smaller native scale denominator first, then the later edition, then
// the path.
bool moreDetailed(const QuiltChart &a, const QuiltChart &b);

}  // namespace kavhost
