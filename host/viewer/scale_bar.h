// The scale bar in the corner of the view: a round distance and its length
// on the screen at the view's centre.
#pragma once

#include <string>

#include <wx/dc.h>

#include "overlay_colours.h"

namespace kavhost {

struct ScaleBar {
  double metres = 0;  // the distance the bar stands for
  int pixels = 0;     // its length on the screen
  std::string label;  // "500 m", "2 NM"
};

// The longest round distance (1, 2 or 5 times a power of ten: metres below a
// nautical mile, nautical miles from one up) whose bar is at most
// `maxPixels` long. Empty (0 pixels) when the scale is unknown.
ScaleBar chooseScaleBar(double metresPerPixel, int maxPixels);
// Where it goes: a light box whose bottom-left corner is at `corner`, the
// label at its top and the bar, `pixels` long, below it.
struct ScaleBarLayout {
  wxRect box, bar;
};
// An empty layout for an empty bar.
ScaleBarLayout layoutScaleBar(wxDC &dc, const ScaleBar &bar, wxPoint corner);
void drawScaleBar(wxDC &dc, const ScaleBar &bar, const ScaleBarLayout &layout,
                  const OverlayColours &colours);

}  // namespace kavhost
