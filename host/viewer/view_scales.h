// The host's scale policy for one chart, built on the chart's own answers:
// its native resolution, its preferred scales (native times a power of
// two) and its zoom-in limit. Zooming out goes on past the chart's normal
// limits, as far as the chart still shows on the screen.
#pragma once

#include <wx/gdicmn.h>

#include "ocpn_plugin.h"

namespace kavhost {

// The chart's native resolution in chart pixels per metre.
double nativePixelsPerMetre(PlugInChartBase &chart);
// The view scale at which the whole chart just fits a view of `view`.
double fitPixelsPerMetre(PlugInChartBase &chart, wxSize view);
// The furthest out the host goes: the chart at least kSmallestChartSpan
// view pixels across (or its fit, in a view smaller than that).
double smallestPixelsPerMetre(PlugInChartBase &chart, wxSize view);
// The furthest in: the chart's smallest normal scale with overzoom allowed.
double largestPixelsPerMetre(PlugInChartBase &chart);
// The next preferred scale in (direction > 0) or out (< 0) from `ppm`,
// which need not be preferred itself; past the chart's own range the steps
// go on in powers of two. Not limited.
double zoomStep(PlugInChartBase &chart, double ppm, int direction);

constexpr int kSmallestChartSpan = 64;

}  // namespace kavhost
