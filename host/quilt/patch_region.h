// Where a chart's pixels land in a view, as a region of view pixels: its
// coverage polygons taken through the chart's own position-to-pixel
// conversion and source rectangle, filled by the host itself (a view pixel
// belongs when its centre is inside), and kept within the chart's raster.
#pragma once

#include <wx/region.h>

#include "ocpn_plugin.h"

namespace kavhost {

wxRegion coverageInView(PlugInChartBase &chart, const PlugIn_ViewPort &vp);
// The number of pixels of a region.
long long regionPixels(const wxRegion &region);

}  // namespace kavhost
