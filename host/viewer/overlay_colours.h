// The colours of what the viewer draws over the chart, in each colour
// scheme: at dusk dimmed, at night no brighter than the charts' own night
// palettes draw, so that eyes kept for the dark stay kept.
#pragma once

#include <wx/colour.h>

namespace kavhost {

struct OverlayColours {
  wxColour outline;  // the other charts' outlines
  wxColour box;      // the scale bar's and the measure's box
  wxColour boxEdge;
  wxColour ink;  // text, the scale bar, the measure's line, the north arrow
};

// scheme: rgb 0, day 1, dusk 2, night 3.
OverlayColours overlayColours(int scheme);

}  // namespace kavhost
