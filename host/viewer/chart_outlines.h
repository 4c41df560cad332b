// The outlines of the other charts drawn over the view, so that the user
// sees where to pan before switching charts.
#pragma once

#include <vector>

#include <wx/dc.h>
#include <wx/geometry.h>

namespace kavhost {

// One closed outline in view pixels; its points may lie far off the view.
using ViewPolygon = std::vector<wxPoint2DDouble>;

// Cuts the segment from a to b to `bounds` (Liang-Barsky); false when no
// part of it lies inside.
bool clipSegment(wxPoint2DDouble &a, wxPoint2DDouble &b, const wxRect2DDouble &bounds);
// Draws each polygon's edges, clipped to the view of `size`, in the
// outline colour without smoothing, so the pixels are exactly that colour.
void drawOutlines(wxDC &dc, const std::vector<ViewPolygon> &outlines, wxSize size,
                  const wxColour &colour);

}  // namespace kavhost
