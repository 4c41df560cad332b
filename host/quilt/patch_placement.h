// One chart's patch into the quilt's picture. The chart draws in its own
// pixel grid, through RenderRegionView, a view of the view's scale whose
// centre sits on its grid; where its grid lies as the view does the patch
// is copied pixel for pixel, moved by the whole view pixels between the
// two; elsewhere it is turned into the view's frame by nearest sampling, so
// the chart's pixels stay crisp.
#pragma once

#include <wx/region.h>

#include "band_threads.h"
#include "bitmap_rows.h"
#include "chart_views.h"
#include "ocpn_plugin.h"
#include "view_frame.h"

namespace kavhost {

// `last` is the chart's view of the canvas's previous frame, or null; the
// view drawn now goes into `drawn`; `threads`, when given, share the
// patch's rows. False when the chart drew nothing.
bool drawPatch(PlugInChartBase &chart, const PlugIn_ViewPort &vp, const ViewFrame &frame,
               const wxRegion &patch, const ChartOwnView *last, ChartOwnView &drawn,
               BitmapRows &to, BandThreads *threads);

}  // namespace kavhost
