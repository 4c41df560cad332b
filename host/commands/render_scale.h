// The scale a picture is drawn at: 1:N as the plotter counts scales, and
// the true scale a chart drew at the view's centre.
#pragma once

#include <functional>

#include "ocpn_plugin.h"

namespace kavhost {

// The display pixels per metre that render counts scales with: 96 to the
// inch, as the quilt's rule does, so that a picture is the same on any machine.
constexpr double kRenderCanvasPpm = 96 / 0.0254;

// View pixels per metre for a scale of 1:`denominator` on a display of
// `canvas` pixels per metre.
double ppmForScale(double denominator, double canvas);

// View pixels per metre at which the true scale at the view's centre is
// 1:`denominator`, as `trueScaleAt` measures it for a number of view pixels
// per metre; it scales inversely with them, so one measure finds it. The
// plotter's own count (`ppmForScale`) where nothing can be measured.
double ppmForTrueScale(double denominator, double canvas,
                       const std::function<double(double ppm)> &trueScaleAt);

// The true scale denominator at the centre of `vp` as `chart` draws it:
// ground metres per view pixel across the middle of the view, times the
// display's pixels per metre. 0 where the chart gives no position there.
double trueScaleAtCentre(PlugInChartBase &chart, const PlugIn_ViewPort &vp, double canvas);

}  // namespace kavhost
