// The host's rule for which chart shows each part of a view: a chart takes
// part when its coverage meets the view and its normal scale range admits
// the view's scale; where charts overlap, the most detailed one wins.
#pragma once

#include <string>
#include <vector>

#include <wx/datetime.h>

#include "ocpn_plugin.h"

namespace kavhost {

struct QuiltChart {
  std::string path;
  PlugInChartBase *chart;
};

// A chart's normal scale range as denominators, taken at one canvas scale
// factor: both sides scale with the display's pixels per metre, so any
// display gives the same answers.
struct ScaleRange {
  double min, max;
};
ScaleRange normalScaleRange(PlugInChartBase &chart);

// GetNormalScaleMin(c, true) <= c / ppm <= GetNormalScaleMax(c, width), with
// c display pixels per metre: scale denominators as the plotter has them.
bool admitsScale(const ScaleRange &range, const PlugIn_ViewPort &vp);
// The same range as view scales, in display pixels per metre.
struct PpmRange {
  double low, high;
};
PpmRange ppmRange(const ScaleRange &range);
bool admitsScale(PlugInChartBase &chart, const PlugIn_ViewPort &vp);
// The view is less detailed than the chart's range, yet not so far that
// the chart's pixels shrink below a 32nd of their native size: the chart
// still draws where no chart of the view's scale does.
bool underzoomDraws(const ScaleRange &range, const PlugIn_ViewPort &vp);
// The smaller native scale denominator first, then the later edition, then
// the path.
bool moreDetailed(const QuiltChart &a, const QuiltChart &b);
// What that order looks at, asked of the chart once: a sort of many charts
// then asks nothing of them.
struct DetailRank {
  int nativeScale;
  wxDateTime edition;
  const std::string *path;
};
DetailRank detailRank(const QuiltChart &chart);
bool moreDetailed(const DetailRank &a, const DetailRank &b);

}  // namespace kavhost
