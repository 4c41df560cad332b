// Viewports placed on chart pixels, for tests that drive a chart through the
// host interface.
#pragma once

#include "ocpn_plugin.h"

namespace kavtest {

// A view of w x h pixels at `factor` chart pixels per view pixel whose
// centre shows chart pixel (cx, cy); ppm is the chart's own pixels per metre.
inline PlugIn_ViewPort viewOn(PlugInChartBase &chart, double ppm, double cx, double cy, int w,
                              int h, double factor) {
  PlugIn_ViewPort vp;
  chart.chartpix_to_latlong(cx, cy, &vp.clat, &vp.clon);
  vp.view_scale_ppm = ppm / factor;
  vp.pix_width = w;
  vp.pix_height = h;
  vp.rv_rect = wxRect(0, 0, w, h);
  vp.bValid = true;
  return vp;
}

}  // namespace kavtest
