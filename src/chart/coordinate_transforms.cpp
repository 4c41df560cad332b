// Conversions between latitude/longitude, chart pixels and view pixels, by
// stored polynomials, the internal Transverse Mercator or Mercator
// solution, polynomials fitted to a conic chart's REF points, or (without
// any) a plain Mercator view. Integer pixels are widened before they are
// added, so that no chart or view position overflows.
#include <cmath>

#include "chart_rounding.h"
#include "chart_model.h"
#include "georef_polynomial.h"
#include "projections.h"

using chart_rounding::truncToInt;

namespace {

// Brings a longitude back by at most one turn, so 190 becomes -170 while -180 and 180 stay as they
// are.
double wrapped(double lon) {
  if (lon < -180) return lon + 360;
  if (lon > 180) return lon - 360;
  return lon;
}

}  // namespace

// The order of the tests is the rule: stored polynomials win over every projection, which is why
// georeferenceChart can switch to the internal solution just by clearing use_stored_poly. The
// fitted path is the only one that also looks at georef.status.
GeorefPath georefPath(const ChartModel &m) {
  if (m.use_stored_poly) return GeorefPath::Stored;
  if (m.projection == PI_PROJECTION_TRANSVERSE_MERCATOR) return GeorefPath::TransverseMercator;
  if (m.projection == PI_PROJECTION_MERCATOR) return GeorefPath::Mercator;
  if (m.georef.status == 1) return GeorefPath::Fitted;
  return GeorefPath::None;
}

namespace {

// Moves a longitude towards zero from either side, and serves both directions: with a phase of
// 180, -179 becomes 1 on the way into the polynomials, and 1 becomes -179 again on the way out.
double phased(const ChartModel &m, double lon) {
  return lon < 0 ? lon + m.phase_lon : lon - m.phase_lon;
}

}  // namespace

// Adds the datum shift first, since polynomials and planes work on the chart's own datum;
// toLatLong subtracts it last.
void toChartPixel(const ChartModel &m, const DatumShift &shift, double lat, double lon,
                  double &pixx, double &pixy) {
  const GeorefPath path = georefPath(m);
  if (path == GeorefPath::Stored) {
    const double latA = lat + shift.lat;
    double lonA = lon + shift.lon;
    // Keeps longitudes continuous across 180: -179 becomes 181, next to 179. This must follow the
    // shift, which can change the sign, and precede the phase, which depends on it.
    if (m.crosses_dateline && lonA < 0) lonA += 360;
    lonA = phased(m, lonA);
    pixx = evalGeorefPolynomial(m.header.wpx, lonA, latA);
    pixy = evalGeorefPolynomial(m.header.wpy, lonA, latA);
    return;
  }
  double east = 0, north = 0;
  if (path == GeorefPath::Fitted) {
    projectConic(m.conic_plane, lat + shift.lat, lon + shift.lon, &east, &north);
  } else if (path == GeorefPath::TransverseMercator) {
    projectTransverseMercator(m.transverse, lat + shift.lat, lon + shift.lon, &east, &north);
  } else if (path == GeorefPath::Mercator) {
    double lonA = lon + shift.lon;
    if (m.crosses_dateline && lonA < 0) lonA += 360;
    projectMercator(m.mercator, lat + shift.lat, lonA, &east, &north);
  } else {
    // Without a georeference there is no chart pixel to give, so callers get 0, 0 and no error.
    pixx = pixy = 0;
    return;
  }
  pixx = evalGeorefPolynomial(m.georef.world_to_px, east, north);
  pixy = evalGeorefPolynomial(m.georef.world_to_py, east, north);
}

// Undoes toChartPixel with the opposite polynomials. The longitude is wrapped after the shift is
// removed, because a chart across 180 can yield values past it.
void toLatLong(const ChartModel &m, const DatumShift &shift, double pixx, double pixy,
               double *plat, double *plon) {
  const GeorefPath path = georefPath(m);
  if (path == GeorefPath::Stored) {
    *plon = wrapped(phased(m, evalGeorefPolynomial(m.header.pwx, pixx, pixy)) - shift.lon);
    *plat = evalGeorefPolynomial(m.header.pwy, pixx, pixy) - shift.lat;
    return;
  }
  if (path == GeorefPath::None) {
    *plat = *plon = 0;
    return;
  }
  const double east = evalGeorefPolynomial(m.georef.pix_to_east, pixx, pixy);
  const double north = evalGeorefPolynomial(m.georef.pix_to_north, pixx, pixy);
  double lat, lon;
  if (path == GeorefPath::Fitted)
    unprojectConic(m.conic_plane, east, north, &lat, &lon);
  else if (path == GeorefPath::TransverseMercator)
    unprojectTransverseMercator(m.transverse, east, north, &lat, &lon);
  else
    unprojectMercator(m.mercator, east, north, &lat, &lon);
  *plat = lat - shift.lat;
  *plon = wrapped(lon - shift.lon);
}

void toViewPixel(const ChartModel &m, const ViewPlacement &placed, double lat, double lon,
                 const PlugIn_ViewPort &vp, int *px, int *py) {
  const GeorefPath path = georefPath(m);
  const DatumShift &shift = placed.shift;
  // Chart pixels per view pixel: 0.2 pixels per metre on the chart and 0.1 in the view give 2.
  const double f = m.pix_per_metre / vp.view_scale_ppm;
  if (path == GeorefPath::Stored || path == GeorefPath::Fitted) {
    double chartX, chartY;
    toChartPixel(m, shift, lat, lon, chartX, chartY);
    // The chart position is rounded to a whole pixel before it is scaled. With f at 2 and the
    // source at 801, 1000.6 becomes 1001 and lands on view pixel 100.
    const double rx = truncToInt(chartX + 0.5), ry = truncToInt(chartY + 0.5);
    *px = truncToInt((rx - placed.source.x) / f + 0.5);
    *py = truncToInt((ry - placed.source.y) / f + 0.5);
    return;
  }
  // The plane is centred on the view, so the point only needs turning by the skew and scaling. y
  // is subtracted because north is up while pixel rows count downwards. No datum shift applies
  // here.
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
      projectTransverseMercator(m.transverse, la, lo, &east, &north);
    else
      projectMercator(m.mercator, la, lo, &east, &north);
    *cx = evalGeorefPolynomial(m.georef.world_to_px, east, north);
    *cy = evalGeorefPolynomial(m.georef.world_to_py, east, north);
  };
  double pointLon = lon + shift.lon;
  double centreLon = vp.clon;
  // Point and centre must lie on the same side of the break: a point at -179 becomes 181, 2
  // degrees from a centre at 179 instead of 358.
  if (!tm && m.crosses_dateline) {
    if (pointLon < 0) pointLon += 360;
    if (centreLon < 0) centreLon += 360;
  }
  centreLon += shift.lon;
  double cxp, cyp, cxd, cyd;
  toChart(lat + shift.lat, pointLon, &cxp, &cyp);
  toChart(vp.clat + shift.lat, centreLon, &cxd, &cyd);
  // The centre less half the view, both in whole chart pixels, is the view's left or top edge.
  // With a centre of 5000, a width of 1000 and f at 2 the edge is 4000, so chart pixel 4600 falls
  // on view pixel 300.
  const double cx = truncToInt(cxd), cy = truncToInt(cyd);
  *px = truncToInt((cxp - (cx - truncToInt(vp.pix_width * f * 0.5))) / f + 0.5);
  *py = truncToInt((cyp - (cy - truncToInt(vp.pix_height * f * 0.5))) / f + 0.5);
}

void fromViewPixel(const ChartModel &m, const ViewPlacement &placed, const PlugIn_ViewPort &vp,
                   int px, int py, double *plat, double *plon) {
  const GeorefPath path = georefPath(m);
  const DatumShift &shift = placed.shift;
  const double f = m.pix_per_metre / vp.view_scale_ppm;
  const double w2 = vp.pix_width / 2, h2 = vp.pix_height / 2;
  if (path == GeorefPath::Stored || path == GeorefPath::Fitted) {
    // Mirrors the scaling in toViewPixel: with f at 2 and the source at 801, view pixel 100 gives
    // chart pixel 1001. When f is below 1, neighbouring view pixels can share one chart pixel and
    // so one position.
    const double rx = double(truncToInt(px * f)) + placed.source.x;
    const double ry = double(truncToInt(py * f)) + placed.source.y;
    toLatLong(m, shift, rx, ry, plat, plon);
    return;
  }
  double lat, lon;
  if (path == GeorefPath::None) {
    // This m is the distance right of the centre and hides the chart model until the block ends; o
    // is the distance up. The two lines below turn them by the opposite angle to toViewPixel.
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
    projectTransverseMercator(m.transverse, vp.clat + shift.lat, vp.clon + shift.lon, &e0, &n0);
  else
    projectMercator(m.mercator, vp.clat + shift.lat, vp.clon + shift.lon, &e0, &n0);
  // The offset from the view centre is added in chart pixels, not metres, so that the pixel
  // polynomials account for how the chart lies on its plane. View pixel 600 of 1000 with f at 2 is
  // 200 chart pixels right of the centre.
  const double cx = evalGeorefPolynomial(m.georef.world_to_px, e0, n0) + (px - w2) * f;
  const double cy = evalGeorefPolynomial(m.georef.world_to_py, e0, n0) + (py - h2) * f;
  const double east = evalGeorefPolynomial(m.georef.pix_to_east, cx, cy);
  const double north = evalGeorefPolynomial(m.georef.pix_to_north, cx, cy);
  if (tm)
    unprojectTransverseMercator(m.transverse, east, north, &lat, &lon);
  else
    unprojectMercator(m.mercator, east, north, &lat, &lon);
  *plat = lat - shift.lat;
  *plon = wrapped(lon - shift.lon);
}
