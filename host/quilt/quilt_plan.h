// A view as a quilt: which chart draws which part of it, and the composed
// picture, each chart asked through RenderRegionView for its patch alone.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/region.h>

#include "quilt_rule.h"

namespace kavhost {

struct QuiltPatch {
  size_t chart;  // index into the charts given
  wxRegion region;
  long long pixels;
  bool underzoom = false;  // the view is less detailed than the chart's range
};

// The patches of the view, most detailed chart first; charts that the rule
// leaves out, or that the more detailed ones hide, have none. Then, where
// no chart admits the view's scale, under-zoomed patches, least detailed
// chart first.
std::vector<QuiltPatch> planQuilt(const std::vector<QuiltChart> &charts, const PlugIn_ViewPort &vp);

// Draws every patch and composes them over the background into `picture`
// (made the view's size). False when a chart drew nothing.
bool drawQuilt(const std::vector<QuiltChart> &charts, const PlugIn_ViewPort &vp,
               const std::vector<QuiltPatch> &patches, const wxColour &background,
               wxBitmap &picture);

// The chart whose patch holds the view pixel, or -1.
int chartAt(const std::vector<QuiltPatch> &patches, int x, int y);

}  // namespace kavhost
