// AnalyzeRefpoints: fits the internal georeference to the REF points and
// measures how well the active georeference reproduces them.
#include <algorithm>
#include <cmath>

#include <wx/log.h>

#include "chart_rounding.h"
#include "chart_xtr1.h"
#include "date_line.h"
#include "georef_fit.h"
#include "georef_polynomial.h"
#include "kav_globals.h"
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

void logFactor(const char *lead, const wxString &path, double factor) {
  wxLogMessage("%s", wxString(lead) + path + wxString::Format(" is %5g", factor));
}

}  // namespace

int ChartXTR1::AnalyzeRefpoints() {
  RefExtremes e;
  findLongitudes(m_ref_points, e);
  findLatitudes(m_ref_points, e);
  if (crossesDateLine(chartLongitudes())) {
    for (ReferencePoint &p : m_ref_points)
      if (p.lonr < 0) p.lonr += 360;
    findLongitudes(m_ref_points, e);
    m_crosses_dateline = true;
  }

  m_georef = GeorefSolution();
  m_georef.count = m_ref_count;
  size_t a = 0, b = 0;
  widestPair(m_ref_points, &a, &b);

  // Every chart takes its scale on the host's Mercator plane, whose metres
  // the view scale counts.
  auto mercator = [&](double lat, double lon, double *x, double *y) {
    projectMercator(m_mercator, lat, lon, x, y);
  };
  if (!m_ref_points.empty())
    m_pix_per_metre = pixelsPerMetre(m_ref_points[a], m_ref_points[b], mercator);
  const bool tm = m_projection == PI_PROJECTION_TRANSVERSE_MERCATOR;
  if (tm || m_projection == PI_PROJECTION_MERCATOR) {
    auto project = [&](double lat, double lon, double *x, double *y) {
      if (tm)
        projectTransverseMercator(m_transverse, lat, lon, x, y);
      else
        projectMercator(m_mercator, lat, lon, x, y);
    };
    if (!m_ref_points.empty()) {
      for (const ReferencePoint &p : m_ref_points) {
        double x, y;
        project(p.latr, p.lonr, &x, &y);
        m_georef.px.push_back(p.xr);
        m_georef.py.push_back(p.yr);
        m_georef.east.push_back(x);
        m_georef.north.push_back(y);
      }
      m_georef.px_at_east_max = e.xAtLonMax;
      m_georef.py_at_north_max = e.yAtLatMax;
      m_georef.px_at_east_min = e.xAtLonMin;
      m_georef.py_at_north_min = e.yAtLatMin;
      project(e.latMax, e.lonMax, &m_georef.east_max, &m_georef.north_max);
      project(e.latMin, e.lonMin, &m_georef.east_min, &m_georef.north_min);
      m_georef.status = 1;
      fitGeorefPolynomials(&m_georef);
    }
  } else {
    // A conic chart is placed by its own polynomials in degrees or by those
    // fitted here on its projection.
    if (!fitConicSolution() && !m_use_stored_poly) {
      wxLogMessage("%s",
                   "   KAV_PI: chart needs at least 3 REF points not in one line: " + m_FullPath);
      return 2;
    }
    m_ExtraInfo = kavTr("---<<< Warning:  Chart georef accuracy may be poor. >>>---");
  }
  if (!std::isfinite(m_pix_per_metre) || m_pix_per_metre <= 0) m_pix_per_metre = 1.0;

  const double lonRange = e.lonMax - e.lonMin, latRange = e.latMax - e.latMin;
  double factor = checkErrorFactor(lonRange, latRange);
  m_Chart_Error_Factor = factor;
  if (factor > kPoorFactor) {
    logFactor("   VP Final Check: Georeference Chart_Error_Factor on chart ", m_FullPath, factor);
    m_ExtraInfo = kavTr("---<<< Warning:  Chart georef accuracy is poor. >>>---");
    if (m_use_stored_poly && m_georef.status == 1) {
      wxLogMessage("%s", "   Trying again with internally calculated georef solution ");
      m_use_stored_poly = false;
      factor = checkErrorFactor(lonRange, latRange);
      m_Chart_Error_Factor = factor;
      if (factor > kPoorFactor) {
        logFactor("   VP Final Check with internal georef: Georeference Chart_Error_Factor on chart ",
                  m_FullPath, factor);
        m_ExtraInfo = kavTr("---<<< Warning:  Chart georef accuracy is poor. >>>---");
      } else {
        wxLogMessage("%s", "   Result: OK, Internal georef solution used.");
      }
    }
  }
  return 0;
}

double ChartXTR1::checkErrorFactor(double lonRange, double latRange) {
  if (georefPath() == GeorefPath::Fitted) return leftOutFactor(lonRange, latRange);
  return georefErrorFactor(lonRange, latRange);
}

// The fitted solution's errors at REF points it was not fitted to, in degrees.
double ChartXTR1::leftOutFactor(double lonRange, double latRange) {
  if (m_ref_points.empty() || !(lonRange > 0) || !(latRange > 0) || !leftOutErrors()) return 1.0;
  return errorFactor(m_ref_points, lonRange, latRange);
}

// Renders nothing: places a synthetic 1000 x 1000 view on the first REF
// point and compares each REF point's position with what the view gives back.
double ChartXTR1::georefErrorFactor(double lonRange, double latRange) {
  // A degenerate REF set (no points, no extent, or errors that are not
  // numbers) is a poorly georeferenced chart, never a number that later
  // becomes an integer.
  if (m_ref_points.empty() || !(lonRange > 0) || !(latRange > 0)) return 1.0;
  PlugIn_ViewPort vp;
  vp.clat = m_ref_points[0].latr;
  vp.clon = m_ref_points[0].lonr;
  vp.view_scale_ppm = m_pix_per_metre;
  vp.pix_width = 1000;
  vp.pix_height = 1000;
  vp.rv_rect = wxRect(0, 0, 0, 0);

  const int x0 = truncToInt(m_ref_points[0].xr), y0 = truncToInt(m_ref_points[0].yr);
  for (ReferencePoint &p : m_ref_points) {
    const int px = truncToInt(double(truncToInt(vp.pix_width / 2 + p.xr)) - x0);
    const int py = truncToInt(double(truncToInt(vp.pix_height / 2 + p.yr)) - y0);
    double lat = 0, lon = 0;
    viewpix_to_latlong(vp, px, py, &lat, &lon);
    const double latErr = lat - p.latr;
    double lonErr = lon - p.lonr;
    if (std::fabs(lonErr) > 180) lonErr += lonErr > 0 ? -360 : 360;
    if (!std::isfinite(latErr) || !std::isfinite(lonErr)) return 1.0;
    p.laterr = float(latErr);
    p.lonerr = float(lonErr);
  }
  return errorFactor(m_ref_points, lonRange, latRange);
}
