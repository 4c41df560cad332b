// Where a chart's pixels land in a view, as a region of view pixels: its
// coverage polygons (else its extent) taken into the chart's pixel grid,
// kept within its raster, and carried into the view's frame; a view pixel
// belongs when its centre is inside. A chart of any skew has its place.
#pragma once

#include <wx/gdicmn.h>
#include <wx/region.h>

#include "ocpn_plugin.h"
#include "view_frame.h"

namespace kavhost {

// The coverage's pixels among those of `within`, a rectangle of view
// pixels that may reach beyond the view; `whole` when none lie outside it.
struct CoverageRegion {
  wxRegion region;
  bool whole = true;
};
CoverageRegion coverageWithin(PlugInChartBase &chart, const ViewFrame &frame, const wxRect &within);
wxRegion coverageInView(PlugInChartBase &chart, const ViewFrame &frame, int width, int height);
// The number of pixels of a region.
long long regionPixels(const wxRegion &region);

}  // namespace kavhost
