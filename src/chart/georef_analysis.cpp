// The georeference of a chart: fits the internal georeference to the REF points and
// measures how well the active georeference reproduces them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart_rounding.h"
#include "chart_model.h"
#include "date_line.h"
#include "georef_fit.h"
#include "georef_polynomial.h"
#include "model_steps.h"
#include "projections.h"

using chart_rounding::truncToInt;

namespace {

constexpr double kPoorFactor = 0.02;

// Extremes of the REF points and the truncated pixel of the point holding each.
struct RefExtremes {
  double lonMax = -1000, lonMin = 1000, latMin = 90, latMax = -90;
  int xAtLonMax = 0, xAtLonMin = 100000, yAtLatMin = 100000, yAtLatMax = 0;
};

void findLongitudes(const std::vector<ReferencePoint> &refs, RefExtremes &e) {
  e.lonMax = -1000, e.lonMin = 1000, e.xAtLonMax = 0, e.xAtLonMin = 100000;
  for (const ReferencePoint &p : refs) {
    if (p.lonr > e.lonMax) e.lonMax = p.lonr, e.xAtLonMax = truncToInt(p.xr);
    if (p.lonr < e.lonMin) e.lonMin = p.lonr, e.xAtLonMin = truncToInt(p.xr);
  }
}

void findLatitudes(const std::vector<ReferencePoint> &refs, RefExtremes &e) {
  for (const ReferencePoint &p : refs) {
    if (p.latr < e.latMin) e.latMin = p.latr, e.yAtLatMin = truncToInt(p.yr);
    if (p.latr > e.latMax) e.latMax = p.latr, e.yAtLatMax = truncToInt(p.yr);
  }
}

// Indices of the two REF points farthest apart in pixels; both 0 when no
// pair is apart at all.
void widestPair(const std::vector<ReferencePoint> &refs, size_t *a, size_t *b) {
  double best = 0;
  *a = *b = 0;
  for (size_t i = 0; i < refs.size(); i++)
    for (size_t j = i + 1; j < refs.size(); j++) {
      const double dx = double(refs[i].xr) - refs[j].xr, dy = double(refs[i].yr) - refs[j].yr;
      if (dx * dx + dy * dy > best) best = dx * dx + dy * dy, *a = i, *b = j;
    }
}

// Chart pixels per projected metre between two REF points: distances on the
// raster and on the plane, so that a skewed chart gets its true scale.
template <typename Project>
double pixelsPerMetre(const ReferencePoint &a, const ReferencePoint &b, Project project) {
  double xa, ya, xb, yb;
  project(a.latr, a.lonr, &xa, &ya);
  project(b.latr, b.lonr, &xb, &yb);
  const double pixels = std::hypot(double(a.xr) - b.xr, double(a.yr) - b.yr);
  const double metres = std::hypot(xa - xb, ya - yb);
  return metres > 0 ? pixels / metres : 1.0;
}

// The factor of the per-point errors already stored in the REF points.
double errorFactor(const std::vector<ReferencePoint> &refs, double lonRange, double latRange) {
  float maxLatErr = 0, maxLonErr = 0;
  for (const ReferencePoint &p : refs) {
    if (std::fabs(p.laterr) > std::fabs(maxLatErr)) maxLatErr = p.laterr;
    if (std::fabs(p.lonerr) > std::fabs(maxLonErr)) maxLonErr = p.lonerr;
  }
  const double factor = std::max(std::fabs(maxLonErr / lonRange), std::fabs(maxLatErr / latRange));
  return std::isfinite(factor) ? factor : 1.0;
}

void logFactor(const ModelLog &log, const char *lead, const std::string &path, double factor) {
  char value[32];
  std::snprintf(value, sizeof value, " is %5g", factor);
  log(lead + path + value);
}

double checkErrorFactor(ChartModel &m, double lonRange, double latRange);

}  // namespace

ModelFault georeferenceChart(ChartModel *model, const std::string &path, const ModelLog &log) {
  ChartModel &m = *model;
  RefExtremes e;
  findLongitudes(m.ref_points, e);
  findLatitudes(m.ref_points, e);
  if (crossesDateLine(chartLongitudes(m))) {
    for (ReferencePoint &p : m.ref_points)
      if (p.lonr < 0) p.lonr += 360;
    findLongitudes(m.ref_points, e);
    m.crosses_dateline = true;
  }

  m.georef = GeorefSolution();
  m.georef.count = int(m.ref_points.size());
  size_t a = 0, b = 0;
  widestPair(m.ref_points, &a, &b);

  // Every chart takes its scale on the host's Mercator plane, whose metres
  // the view scale counts.
  auto mercator = [&](double lat, double lon, double *x, double *y) {
    projectMercator(m.mercator, lat, lon, x, y);
  };
  if (!m.ref_points.empty())
    m.pix_per_metre = pixelsPerMetre(m.ref_points[a], m.ref_points[b], mercator);
  const bool tm = m.projection == PI_PROJECTION_TRANSVERSE_MERCATOR;
  if (tm || m.projection == PI_PROJECTION_MERCATOR) {
    auto project = [&](double lat, double lon, double *x, double *y) {
      if (tm)
        projectTransverseMercator(m.transverse, lat, lon, x, y);
      else
        projectMercator(m.mercator, lat, lon, x, y);
    };
    if (!m.ref_points.empty()) {
      for (const ReferencePoint &p : m.ref_points) {
        double x, y;
        project(p.latr, p.lonr, &x, &y);
        m.georef.px.push_back(p.xr);
        m.georef.py.push_back(p.yr);
        m.georef.east.push_back(x);
        m.georef.north.push_back(y);
      }
      m.georef.px_at_east_max = e.xAtLonMax;
      m.georef.py_at_north_max = e.yAtLatMax;
      m.georef.px_at_east_min = e.xAtLonMin;
      m.georef.py_at_north_min = e.yAtLatMin;
      project(e.latMax, e.lonMax, &m.georef.east_max, &m.georef.north_max);
      project(e.latMin, e.lonMin, &m.georef.east_min, &m.georef.north_min);
      m.georef.status = 1;
      fitGeorefPolynomials(&m.georef);
    }
  } else {
    // A conic chart is placed by its own polynomials in degrees or by those
    // fitted here on its projection.
    if (!fitConicSolution(m) && !m.use_stored_poly) {
      log("   KAV_PI: chart needs at least 3 REF points not in one line: " + path);
      return ModelFault::FewRefPoints;
    }
    m.accuracy = GeorefAccuracy::MayBePoor;
  }
  if (!std::isfinite(m.pix_per_metre) || m.pix_per_metre <= 0) m.pix_per_metre = 1.0;

  const double lonRange = e.lonMax - e.lonMin, latRange = e.latMax - e.latMin;
  double factor = checkErrorFactor(m, lonRange, latRange);
  m.error_factor = factor;
  if (factor > kPoorFactor) {
    logFactor(log, "   VP Final Check: Georeference Chart_Error_Factor on chart ", path, factor);
    m.accuracy = GeorefAccuracy::Poor;
    if (m.use_stored_poly && m.georef.status == 1) {
      log("   Trying again with internally calculated georef solution ");
      m.use_stored_poly = false;
      factor = checkErrorFactor(m, lonRange, latRange);
      m.error_factor = factor;
      if (factor > kPoorFactor)
        logFactor(log,
                  "   VP Final Check with internal georef: "
                  "Georeference Chart_Error_Factor on chart ",
                  path, factor);
      else
        log("   Result: OK, Internal georef solution used.");
    }
  }
  m.rest_shift = datumShiftAt(m, (double(m.lat_min) + m.lat_max) / 2,
                              (double(m.lon_min) + m.lon_max) / 2);
  return ModelFault::None;
}

namespace {

double leftOutFactor(ChartModel &m, double lonRange, double latRange);
double georefErrorFactor(ChartModel &m, double lonRange, double latRange);

double checkErrorFactor(ChartModel &m, double lonRange, double latRange) {
  if (georefPath(m) == GeorefPath::Fitted) return leftOutFactor(m, lonRange, latRange);
  return georefErrorFactor(m, lonRange, latRange);
}

// The fitted solution's errors at REF points it was not fitted to, in degrees.
double leftOutFactor(ChartModel &m, double lonRange, double latRange) {
  if (m.ref_points.empty() || !(lonRange > 0) || !(latRange > 0) || !leftOutErrors(m)) return 1.0;
  return errorFactor(m.ref_points, lonRange, latRange);
}

// Renders nothing: places a synthetic 1000 x 1000 view on the first REF
// point and compares each REF point's position with what the view gives back.
double georefErrorFactor(ChartModel &m, double lonRange, double latRange) {
  // A degenerate REF set (no points, no extent, or errors that are not
  // numbers) is a poorly georeferenced chart, never a number that later
  // becomes an integer.
  if (m.ref_points.empty() || !(lonRange > 0) || !(latRange > 0)) return 1.0;
  PlugIn_ViewPort vp;
  vp.clat = m.ref_points[0].latr;
  vp.clon = m.ref_points[0].lonr;
  vp.view_scale_ppm = m.pix_per_metre;
  vp.pix_width = 1000;
  vp.pix_height = 1000;
  vp.rv_rect = wxRect(0, 0, 0, 0);

  const int x0 = truncToInt(m.ref_points[0].xr), y0 = truncToInt(m.ref_points[0].yr);
  for (ReferencePoint &p : m.ref_points) {
    const int px = truncToInt(double(truncToInt(vp.pix_width / 2 + p.xr)) - x0);
    const int py = truncToInt(double(truncToInt(vp.pix_height / 2 + p.yr)) - y0);
    double lat = 0, lon = 0;
    fromViewPixel(m, placeView(m, vp), vp, px, py, &lat, &lon);
    const double latErr = lat - p.latr;
    double lonErr = lon - p.lonr;
    if (std::fabs(lonErr) > 180) lonErr += lonErr > 0 ? -360 : 360;
    if (!std::isfinite(latErr) || !std::isfinite(lonErr)) return 1.0;
    p.laterr = float(latErr);
    p.lonerr = float(lonErr);
  }
  return errorFactor(m.ref_points, lonRange, latRange);
}

}  // namespace
