// Conversions between latitude/longitude, chart pixels and view pixels, by
// stored polynomials, the internal Transverse Mercator or Mercator
// solution, polynomials fitted to a conic chart's REF points, or (without
// any) a plain Mercator view. Integer pixels are widened before they are
// added, so that no chart or view position overflows.
#include <cmath>

#include "chart_rounding.h"
#include "chart_xtr1.h"
#include "georef_polynomial.h"
#include "projections.h"

using chart_rounding::truncToInt;

namespace {

double wrapped(double lon) {
  if (lon < -180) return lon + 360;
  if (lon > 180) return lon - 360;
  return lon;
}

}  // namespace

GeorefPath ChartXTR1::georefPath() const {
  if (m_use_stored_poly) return GeorefPath::Stored;
  if (m_projection == PI_PROJECTION_TRANSVERSE_MERCATOR) return GeorefPath::TransverseMercator;
  if (m_projection == PI_PROJECTION_MERCATOR) return GeorefPath::Mercator;
  if (m_georef.status == 1) return GeorefPath::Fitted;
  return GeorefPath::None;
}

double ChartXTR1::phased(double lon) const {
  return lon < 0 ? lon + m_phase_lon : lon - m_phase_lon;
}

void ChartXTR1::latlong_to_chartpix(double lat, double lon, double &pixx, double &pixy) {
  toChartPixel(m_rest_shift, lat, lon, pixx, pixy);
}

void ChartXTR1::chartpix_to_latlong(double pixx, double pixy, double *plat, double *plon) {
  toLatLong(m_rest_shift, pixx, pixy, plat, plon);
}

int ChartXTR1::latlong_to_viewpix(double lat, double lon, const PlugIn_ViewPort &vp, int *px,
                                  int *py) {
  toViewPixel(placeView(vp), lat, lon, vp, px, py);
  return 0;
}

int ChartXTR1::viewpix_to_latlong(const PlugIn_ViewPort &vp, int px, int py, double *plat,
                                  double *plon) {
  fromViewPixel(placeView(vp), vp, px, py, plat, plon);
  return 0;
}

void ChartXTR1::toChartPixel(const DatumShift &shift, double lat, double lon, double &pixx,
                             double &pixy) const {
  const GeorefPath path = georefPath();
  if (path == GeorefPath::Stored) {
    const double latA = lat + shift.lat;
    double lonA = lon + shift.lon;
    if (m_crosses_dateline && lonA < 0) lonA += 360;
    lonA = phased(lonA);
    pixx = evalGeorefPolynomial(m_wpx, lonA, latA);
    pixy = evalGeorefPolynomial(m_wpy, lonA, latA);
    return;
  }
  double east = 0, north = 0;
  if (path == GeorefPath::Fitted) {
    projectConic(m_conic_plane, lat + shift.lat, lon + shift.lon, &east, &north);
  } else if (path == GeorefPath::TransverseMercator) {
    projectTransverseMercator(m_transverse, lat + shift.lat, lon + shift.lon, &east, &north);
  } else if (path == GeorefPath::Mercator) {
    double lonA = lon + shift.lon;
    if (m_crosses_dateline && lonA < 0) lonA += 360;
    projectMercator(m_mercator, lat + shift.lat, lonA, &east, &north);
  } else {
    pixx = pixy = 0;
    return;
  }
  pixx = evalGeorefPolynomial(m_georef.world_to_px, east, north);
  pixy = evalGeorefPolynomial(m_georef.world_to_py, east, north);
}

void ChartXTR1::toLatLong(const DatumShift &shift, double pixx, double pixy, double *plat,
                          double *plon) const {
  const GeorefPath path = georefPath();
  if (path == GeorefPath::Stored) {
    *plon = wrapped(phased(evalGeorefPolynomial(m_pwx, pixx, pixy)) - shift.lon);
    *plat = evalGeorefPolynomial(m_pwy, pixx, pixy) - shift.lat;
    return;
  }
  if (path == GeorefPath::None) {
    *plat = *plon = 0;
    return;
  }
  const double east = evalGeorefPolynomial(m_georef.pix_to_east, pixx, pixy);
  const double north = evalGeorefPolynomial(m_georef.pix_to_north, pixx, pixy);
  double lat, lon;
  if (path == GeorefPath::Fitted)
    unprojectConic(m_conic_plane, east, north, &lat, &lon);
  else if (path == GeorefPath::TransverseMercator)
    unprojectTransverseMercator(m_transverse, east, north, &lat, &lon);
  else
    unprojectMercator(m_mercator, east, north, &lat, &lon);
  *plat = lat - shift.lat;
  *plon = wrapped(lon - shift.lon);
}

void ChartXTR1::toViewPixel(const ViewPlacement &placed, double lat, double lon,
                            const PlugIn_ViewPort &vp, int *px, int *py) const {
  const GeorefPath path = georefPath();
  const DatumShift &shift = placed.shift;
  const double f = m_pix_per_metre / vp.view_scale_ppm;
  if (path == GeorefPath::Stored || path == GeorefPath::Fitted) {
    double chartX, chartY;
    toChartPixel(shift, lat, lon, chartX, chartY);
    const double rx = truncToInt(chartX + 0.5), ry = truncToInt(chartY + 0.5);
    *px = truncToInt((rx - placed.source.x) / f + 0.5);
    *py = truncToInt((ry - placed.source.y) / f + 0.5);
    return;
  }
  if (path == GeorefPath::None) {
    double x, y;
    projectMercator(mercatorPlane(vp.clat, vp.clon), lat, lon, &x, &y);
    const double p = vp.view_scale_ppm, a = vp.skew;
    *px = truncToInt(sin(a) * p * y + cos(a) * p * x + vp.pix_width / 2);
    *py = truncToInt(vp.pix_height / 2 - (cos(a) * p * y - sin(a) * p * x));
    return;
  }
  const bool tm = path == GeorefPath::TransverseMercator;
  auto toChart = [&](double la, double lo, double *cx, double *cy) {
    double east, north;
    if (tm)
      projectTransverseMercator(m_transverse, la, lo, &east, &north);
    else
      projectMercator(m_mercator, la, lo, &east, &north);
    *cx = evalGeorefPolynomial(m_georef.world_to_px, east, north);
    *cy = evalGeorefPolynomial(m_georef.world_to_py, east, north);
  };
  double pointLon = lon + shift.lon;
  double centreLon = vp.clon;
  if (!tm && m_crosses_dateline) {
    if (pointLon < 0) pointLon += 360;
    if (centreLon < 0) centreLon += 360;
  }
  centreLon += shift.lon;
  double cxp, cyp, cxd, cyd;
  toChart(lat + shift.lat, pointLon, &cxp, &cyp);
  toChart(vp.clat + shift.lat, centreLon, &cxd, &cyd);
  const double cx = truncToInt(cxd), cy = truncToInt(cyd);
  *px = truncToInt((cxp - (cx - truncToInt(vp.pix_width * f * 0.5))) / f + 0.5);
  *py = truncToInt((cyp - (cy - truncToInt(vp.pix_height * f * 0.5))) / f + 0.5);
}

void ChartXTR1::fromViewPixel(const ViewPlacement &placed, const PlugIn_ViewPort &vp, int px,
                              int py, double *plat, double *plon) const {
  const GeorefPath path = georefPath();
  const DatumShift &shift = placed.shift;
  const double f = m_pix_per_metre / vp.view_scale_ppm;
  const double w2 = vp.pix_width / 2, h2 = vp.pix_height / 2;
  if (path == GeorefPath::Stored || path == GeorefPath::Fitted) {
    const double rx = double(truncToInt(px * f)) + placed.source.x;
    const double ry = double(truncToInt(py * f)) + placed.source.y;
    toLatLong(shift, rx, ry, plat, plon);
    return;
  }
  double lat, lon;
  if (path == GeorefPath::None) {
    const double m = px - w2, o = h2 - py, a = vp.skew, p = vp.view_scale_ppm;
    const double x = (cos(a) * m - sin(a) * o) / p;
    const double y = (sin(a) * m + cos(a) * o) / p;
    unprojectMercator(mercatorPlane(vp.clat, vp.clon), x, y, &lat, &lon);
    *plat = lat;
    *plon = wrapped(lon);
    return;
  }
  const bool tm = path == GeorefPath::TransverseMercator;
  double e0, n0;
  if (tm)
    projectTransverseMercator(m_transverse, vp.clat + shift.lat, vp.clon + shift.lon, &e0, &n0);
  else
    projectMercator(m_mercator, vp.clat + shift.lat, vp.clon + shift.lon, &e0, &n0);
  const double cx = evalGeorefPolynomial(m_georef.world_to_px, e0, n0) + (px - w2) * f;
  const double cy = evalGeorefPolynomial(m_georef.world_to_py, e0, n0) + (py - h2) * f;
  const double east = evalGeorefPolynomial(m_georef.pix_to_east, cx, cy);
  const double north = evalGeorefPolynomial(m_georef.pix_to_north, cx, cy);
  if (tm)
    unprojectTransverseMercator(m_transverse, east, north, &lat, &lon);
  else
    unprojectMercator(m_mercator, east, north, &lat, &lon);
  *plat = lat - shift.lat;
  *plon = wrapped(lon - shift.lon);
}
