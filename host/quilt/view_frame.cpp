#include "view_frame.h"

#include <cmath>

namespace kavhost {
namespace {

constexpr double kSemiMajor = 6378137;
constexpr double kFlattening = 1 / 298.257223563;
const double kEcc = std::sqrt(kFlattening * (2 - kFlattening));
constexpr double kScale = 0.9996;
constexpr double kRadians = M_PI / 180;

// Isometric latitude: the Mercator northing over the radius.
double isometric(double phi) {
  const double s = std::sin(phi);
  return std::atanh(s) - kEcc * std::atanh(kEcc * s);
}

// Its inverse by fixed-point steps, each gaining about two and a half
// digits; ten reach the double's precision for every latitude.
double fromIsometric(double psi) {
  double phi = std::atan(std::sinh(psi));
  for (int k = 0; k < 12; ++k) {
    const double next = std::atan(std::sinh(psi + kEcc * std::atanh(kEcc * std::sin(phi))));
    if (next == phi) break;
    phi = next;
  }
  return phi;
}

// The plane of the view's Mercator: metres east of the meridian `lon0` and
// north of the equator.
bool mercatorPlane(double lat, double lon, double lon0, double &east, double &north) {
  if (!(std::fabs(lat) < 90) || !std::isfinite(lon)) return false;
  east = kSemiMajor * kScale * std::remainder(lon - lon0, 360.0) * kRadians;
  north = kSemiMajor * kScale * isometric(lat * kRadians);
  return true;
}

bool mercatorPosition(double east, double north, double lon0, double &lat, double &lon) {
  if (!std::isfinite(east) || !std::isfinite(north)) return false;
  lat = fromIsometric(north / (kSemiMajor * kScale)) / kRadians;
  lon = std::remainder(lon0 + east / (kSemiMajor * kScale) / kRadians, 360.0);
  return std::isfinite(lat);
}

}  // namespace

double viewRotationDegrees(const PlugIn_ViewPort &vp) { return vp.rotation / kRadians; }

void setViewRotationDegrees(PlugIn_ViewPort &vp, double degrees) {
  vp.rotation = std::remainder(degrees, 360.0) * kRadians;
}

ViewFrame::ViewFrame(const PlugIn_ViewPort &vp)
    : m_lon(vp.clon),
      m_ppm(vp.view_scale_ppm),
      m_cos(std::cos(vp.rotation)),
      m_sin(std::sin(vp.rotation)),
      m_northing(kSemiMajor * kScale * isometric(vp.clat * kRadians)),
      m_width(vp.pix_width),
      m_height(vp.pix_height) {}

bool ViewFrame::toView(double lat, double lon, double &x, double &y) const {
  double east, north;
  if (!mercatorPlane(lat, lon, m_lon, east, north) || !(m_ppm > 0)) return false;
  // Plane metres to pixels right and down of the centre, then turned so
  // that the view's up lies `rotation` clockwise of north.
  const double u = east * m_ppm, v = (m_northing - north) * m_ppm;
  x = m_width / 2 + u * m_cos + v * m_sin;
  y = m_height / 2 - u * m_sin + v * m_cos;
  return std::isfinite(x) && std::isfinite(y);
}

bool ViewFrame::toLatLon(double x, double y, double &lat, double &lon) const {
  if (!(m_ppm > 0)) return false;
  const double dx = x - m_width / 2, dy = y - m_height / 2;
  const double u = dx * m_cos - dy * m_sin, v = dx * m_sin + dy * m_cos;
  return mercatorPosition(u / m_ppm, m_northing - v / m_ppm, m_lon, lat, lon);
}

}  // namespace kavhost
