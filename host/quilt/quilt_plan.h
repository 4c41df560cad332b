// A view as a quilt: which chart draws which part of it, and the composed
// picture, each chart asked through RenderRegionView for its patch alone.
// Patches are found in the view's frame (its Mercator and rotation), and
// each chart's patch is placed there however its own grid lies.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/region.h>

#include "band_threads.h"
#include "chart_views.h"
#include "coverage_cache.h"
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
// chart first. With `kept`, the charts' coverage is taken from the regions
// it keeps between frames where the view allows.
std::vector<QuiltPatch> planQuilt(const std::vector<QuiltChart> &charts, const PlugIn_ViewPort &vp,
                                  CoverageCache *kept = nullptr);

// Where a quilt keeps each chart's own view between frames: the table and
// the canvas that draws. Without a table every chart starts afresh.
struct QuiltCanvas {
  ChartViews *views = nullptr;
  const void *canvas = nullptr;
  BandThreads *threads = nullptr;  // that share the patches' rows, or none
};

// Draws every patch and composes them over the background into `picture`
// (made the view's size). False when a chart drew nothing.
bool drawQuilt(const std::vector<QuiltChart> &charts, const PlugIn_ViewPort &vp,
               const std::vector<QuiltPatch> &patches, const wxColour &background,
               wxBitmap &picture, QuiltCanvas canvas = {});

// The chart whose patch holds the view pixel, or -1.
int chartAt(const std::vector<QuiltPatch> &patches, int x, int y);

}  // namespace kavhost
