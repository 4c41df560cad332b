// The internal solution of a conic chart: chart pixels against metres on the
// chart's own projection, first order unless the REF points over-determine a
// higher order that predicts each point left out better.
#include <cmath>

#include "model_steps.h"
#include "conic_projections.h"
#include "georef_polynomial.h"
#include "polynomial_fit.h"

namespace {

constexpr int kHighestFittedOrder = 3;
// A projection meridian this far from every REF point is no meridian of
// this chart (a missing PP reads as 0); the chart's own middle serves.
constexpr double kFarMeridian = 30;
constexpr double kFlatCone = 1e-6;

// Sum of the squared pixel distances between each REF point and where the
// fit of the other points puts it; infinite when some fit is not determined.
double leftOutPixelError(const GeorefSolution &s, int order) {
  double sum = 0;
  for (int i = 0; i < s.count; i++) {
    const double x =
        leftOutPrediction(s.east.data(), s.north.data(), s.px.data(), s.count, order, i);
    const double y =
        leftOutPrediction(s.east.data(), s.north.data(), s.py.data(), s.count, order, i);
    sum += (x - s.px[i]) * (x - s.px[i]) + (y - s.py[i]) * (y - s.py[i]);
  }
  return std::isfinite(sum) ? sum : INFINITY;
}

}  // namespace

ConicPlane conicPlane(const ChartModel &m) {
  double latSum = 0, lonSum = 0;
  for (const ReferencePoint &p : m.ref_points)
    latSum += p.latr, lonSum += std::remainder(p.lonr - m.ref_lon, 360);
  const double n = m.ref_points.empty() ? 1 : double(m.ref_points.size());
  const double originLat = latSum / n;
  double meridian = m.ref_lon;
  if (std::fabs(lonSum / n) > kFarMeridian) meridian += lonSum / n;
  if (!m.header.lambert) return polyconicPlane(meridian, originLat);
  const StandardParallels &sp = m.header.parallels;
  const double first = sp.count > 0 ? sp.first : originLat;
  const ConicPlane lambert =
      lambertPlane(meridian, first, sp.count > 1 ? sp.second : first, originLat);
  // Parallels on both sides of the equator, or a tangent on it, make no
  // cone; such a chart is fitted on the polyconic instead.
  if (std::isfinite(lambert.F) && std::fabs(lambert.n) > kFlatCone) return lambert;
  return polyconicPlane(meridian, originLat);
}

bool fitConicSolution(ChartModel &m) {
  GeorefSolution &s = m.georef;
  m.conic_plane = conicPlane(m);
  for (const ReferencePoint &p : m.ref_points) {
    double x, y;
    projectConic(m.conic_plane, p.latr, p.lonr, &x, &y);
    s.px.push_back(p.xr);
    s.py.push_back(p.yr);
    s.east.push_back(x);
    s.north.push_back(y);
  }
  const int n = int(m.ref_points.size());
  auto supported = [&](int order) {
    return supportedPolynomialOrder(s.east.data(), s.north.data(), n, order) == order &&
           supportedPolynomialOrder(s.px.data(), s.py.data(), n, order) == order;
  };
  if (!supported(1)) return false;
  int order = 1;
  double best = leftOutPixelError(s, 1);
  for (int next = order + 1; next <= kHighestFittedOrder; next++) {
    if (n < 2 * polynomialTerms(next) || !supported(next)) break;
    const double error = leftOutPixelError(s, next);
    if (!(error < best)) break;
    order = next, best = error;
  }
  const bool fitted =
      fitPolynomialOfOrder(s.east.data(), s.north.data(), s.px.data(), n, order, s.world_to_px) &&
      fitPolynomialOfOrder(s.east.data(), s.north.data(), s.py.data(), n, order, s.world_to_py) &&
      fitPolynomialOfOrder(s.px.data(), s.py.data(), s.east.data(), n, order, s.pix_to_east) &&
      fitPolynomialOfOrder(s.px.data(), s.py.data(), s.north.data(), n, order, s.pix_to_north);
  s.status = fitted ? 1 : 0;
  m.fit_order = fitted ? order : 0;
  return fitted;
}

// Each REF point against where the fit of the other points puts it, so that
// a fit through every point still shows what it does between them. A point
// the others cannot place leaves the error at a whole REF range.
bool leftOutErrors(ChartModel &m) {
  const GeorefSolution &s = m.georef;
  for (int i = 0; i < s.count && i < int(m.ref_points.size()); i++) {
    const double east =
        leftOutPrediction(s.px.data(), s.py.data(), s.east.data(), s.count, m.fit_order, i);
    const double north =
        leftOutPrediction(s.px.data(), s.py.data(), s.north.data(), s.count, m.fit_order, i);
    double lat, lon;
    unprojectConic(m.conic_plane, east, north, &lat, &lon);
    ReferencePoint &p = m.ref_points[i];
    const double latErr = lat - p.latr, lonErr = std::remainder(lon - p.lonr, 360);
    if (!std::isfinite(latErr) || !std::isfinite(lonErr)) return false;
    p.laterr = float(latErr);
    p.lonerr = float(lonErr);
  }
  return true;
}
