// The chart's scale slots, and AdjustVP, which nudges a panned view onto
// the cache's pixel grid so that the pan can reuse the cached rendering.
#include <cmath>

#include "chart_rounding.h"
#include "chart_xtr1.h"
#include "point_in_polygon.h"
#include "projections.h"

using chart_rounding::roundHalfAway;

double ChartXTR1::GetNearestPreferredScalePPM(double target_scale_ppm) {
  return nearestPreferredScale(*m_model, target_scale_ppm);
}

double ChartXTR1::GetNormalScaleMin(double canvas_scale_factor, bool b_allow_overzoom) {
  return normalScaleMin(*m_model, canvas_scale_factor, b_allow_overzoom);
}

double ChartXTR1::GetNormalScaleMax(double canvas_scale_factor, int) {
  return normalScaleMax(*m_model, canvas_scale_factor);
}

// Moves the proposed centre by less than one view pixel each way, so that the source's offset from
// cache_rect becomes a multiple of the downsampling factor, as GetViewUsingCache needs for reuse.
// True only when vp_proposed was changed; of vp_last only bValid is read.
bool ChartXTR1::AdjustVP(PlugIn_ViewPort &vp_last, PlugIn_ViewPort &vp_proposed) {
  wxCriticalSectionLocker lock(m_chart_lock);
  if (GetCOVREntries() < 1 || !IsPointInPolygon(GetCOVRTableHead(0), GetCOVRTablenPoints(0),
                                        float(vp_proposed.clon), float(vp_proposed.clat)))
    return false;
  const double savedLat = vp_proposed.clat, savedLon = vp_proposed.clon;
  int changes = 0;
  if (!vp_last.bValid) return false;
  if (!(vp_proposed.view_scale_ppm > 0) || vp_proposed.pix_width <= 0) return false;

  const double p = m_model->pix_per_metre;
  const double b = p / vp_proposed.view_scale_ppm;
  trace(" Adjust VP dscale: %g\n", std::fabs(b - roundHalfAway(b)));
  // Only whole factors above 1 go on: b of 4 passes, while 4.01 or 1 leaves the view as proposed.
  if (!m_cache_valid || !(b > 1) || !(std::fabs(b - roundHalfAway(b)) < 1e-5)) return false;

  wxRect r = placeView(vp_proposed).source;
  const int cs1d = r.width / vp_proposed.pix_width;
  if (cs1d <= 0) return false;

  // The remainder has the sign of the offset, so the move is towards the cached origin: at cs1d 4,
  // a source 10 chart pixels right of the cache leaves 2 and shifts the centre 2 west.
  const int dx = (r.x - cache_rect.x) % cs1d;
  if (dx != 0) {
    double lat, lon;
    unprojectSphericalMercator(sphericalMercatorPlane(vp_proposed.clat, vp_proposed.clon), -dx / p,
                               0, &lat, &lon);
    vp_proposed.clon = lon;
    changes++;
  }
  // Placed again because the datum shift can depend on the longitude just changed.
  r = placeView(vp_proposed).source;
  const int dy = (r.y - cache_rect.y) % cs1d;
  if (dy != 0) {
    double lat, lon;
    // Plus here but minus for dx: chart rows grow downwards, northing upwards.
    unprojectSphericalMercator(sphericalMercatorPlane(vp_proposed.clat, vp_proposed.clon), 0,
                               dy / p, &lat, &lon);
    vp_proposed.clat = lat;
    changes++;
  }
  trace(" Adjust VP dx: %d  dy:%d\n", dx, dy);
  if (changes == 0) return false;

  // The moved centre has been through degrees and rounding again, so its alignment is checked, not
  // assumed.
  r = placeView(vp_proposed).source;
  const int cs1dCheck = r.width / vp_proposed.pix_width;
  // A factor of 0 counts as misaligned and stays out of the modulus.
  const int dxc = cs1dCheck > 0 ? (r.x - cache_rect.x) % cs1dCheck : 1;
  const int dyc = cs1dCheck > 0 ? (r.y - cache_rect.y) % cs1dCheck : 1;
  trace(" Adjust VP dxc: %d  dyc:%d\n", dxc, dyc);
  if (dxc == 0 && dyc == 0) {
    trace(" Adjust VP succeeded \n");
    return true;
  }
  vp_proposed.clat = savedLat;
  vp_proposed.clon = savedLon;
  trace(" Adjust VP failed\n");
  return false;
}
