// The view's own picture of the earth, shared by every chart it shows:
// Mercator on the WGS 84 ellipsoid about the view's centre, scale factor
// 0.9996 as the charts measure their pixels per metre (PROJ's "+proj=merc
// +k_0=0.9996 +ellps=WGS84"), view_scale_ppm view pixels per plane metre,
// turned by the view's rotation. View coordinates run from the top left
// corner of the view; pixel (i, j) has its centre at (i + 0.5, j + 0.5).
#pragma once

#include "ocpn_plugin.h"

namespace kavhost {

class ViewFrame {
 public:
  explicit ViewFrame(const PlugIn_ViewPort &vp);
  // False for a position the plane cannot hold (a pole, not a number).
  bool toView(double lat, double lon, double &x, double &y) const;
  bool toLatLon(double x, double y, double &lat, double &lon) const;

 private:
  double m_lon, m_ppm;
  double m_cos, m_sin;
  double m_northing;  // of the centre
  double m_width, m_height;
};

// The rotation of a view in degrees, from its viewport.
double viewRotationDegrees(const PlugIn_ViewPort &vp);
void setViewRotationDegrees(PlugIn_ViewPort &vp, double degrees);

}  // namespace kavhost
