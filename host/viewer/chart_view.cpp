#include "chart_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <wx/region.h>

#include "chart_coverage.h"
#include "chart_in_view.h"
#include "chart_opening.h"
#include "host_background.h"
#include "view_frame.h"
#include "view_scales.h"

namespace kavhost {
namespace {

constexpr double kEarthRadius = 6371008.8;  // mean radius, metres

double radians(double degrees) { return degrees * M_PI / 180.0; }

// Great-circle distance on the mean sphere: enough for a scale bar.
double groundDistance(double lat1, double lon1, double lat2, double lon2) {
  const double dlat = radians(lat2 - lat1), dlon = radians(lon2 - lon1);
  const double h =
      std::sin(dlat / 2) * std::sin(dlat / 2) +
      std::cos(radians(lat1)) * std::cos(radians(lat2)) * std::sin(dlon / 2) * std::sin(dlon / 2);
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// Chart pixels per view pixel for a viewport, as the chart rounds them.
double rasterFactor(PlugInChartBase &chart, const PlugIn_ViewPort &vp) {
  wxRect source;
  chart.ComputeSourceRectangle(vp, &source);
  return chart.GetRasterScaleFactor();
}

}  // namespace

double canvasScaleFactor() {
  const wxSize ppi = wxGetDisplayPPI();
  return (ppi.x > 0 ? ppi.x : 96) / 0.0254;
}

ChartView::ChartView(wxSize size, int scheme)
    : m_entries(std::make_shared<std::vector<Entry>>()),
      m_charts(*m_entries),
      m_scheme(scheme),
      m_ownViews(std::make_shared<ChartViews>()) {
  m_vp.pix_width = size.x;
  m_vp.pix_height = size.y;
  m_vp.rv_rect = wxRect(0, 0, size.x, size.y);
}

ChartView::ChartView(const ChartView &sharing, wxSize size)
    : m_entries(sharing.m_entries),
      m_charts(*m_entries),
      m_failures(sharing.m_failures),
      m_scheme(sharing.m_scheme),
      m_quilt(sharing.m_quilt),
      m_rotationAsked(sharing.m_rotationAsked),
      m_ownViews(sharing.m_ownViews) {
  m_vp = sharing.m_vp;
  m_vp.pix_width = size.x;
  m_vp.pix_height = size.y;
  m_vp.rv_rect = wxRect(0, 0, size.x, size.y);
  m_index = sharing.m_index;
  m_showsFit = sharing.m_showsFit;
}

void ChartView::applyScheme(Entry &entry) {
  if (entry.scheme == m_scheme) return;
  entry.chart->SetColorScheme(m_scheme, true);
  entry.scheme = m_scheme;
}

ChartView::~ChartView() { m_ownViews->dropCanvas(this); }

void ChartView::dropChartViews(const PlugInChartBase &chart) { m_ownViews->dropChart(&chart); }

const std::string &ChartView::path() const {
  static const std::string none;
  return m_charts.empty() ? none : m_charts[size_t(m_index)].path;
}

PlugInChartBase *ChartView::chart() const {
  return m_charts.empty() ? nullptr : m_charts[size_t(m_index)].chart.get();
}

void ChartView::open(HostSession &session, const std::vector<std::string> &paths) {
  for (const std::string &path : paths) {
    OpenedChart opened = openViewerChart(session, path);
    if (opened.chart)
      m_charts.push_back(Entry{path, std::move(opened.chart)});
    else
      m_failures.push_back(path + ": " + opened.problem);
  }
}

void ChartView::invalidate() {
  m_dirty = true;
  ++m_revision;
}

void ChartView::moved() {
  m_showsFit = false;
  invalidate();
}

bool ChartView::select(int index) {
  if (index < 0 || index >= count()) return false;
  const bool keep =
      m_vp.bValid && chartCovers(*m_charts[size_t(index)].chart, m_vp.clat, m_vp.clon);
  m_index = index;
  m_lastDrawn.bValid = false;
  if (keep) {
    clampScale();
    moved();
  } else {
    fit();
  }
  return true;
}

void ChartView::fit() {
  PlugInChartBase *c = chart();
  if (!c) return;
  c->chartpix_to_latlong(c->GetSize_X() / 2.0, c->GetSize_Y() / 2.0, &m_vp.clat, &m_vp.clon);
  m_vp.skew = 0;
  m_vp.bValid = true;
  m_vp.view_scale_ppm = fitPixelsPerMetre(*c, wxSize(m_vp.pix_width, m_vp.pix_height));
  invalidate();
  m_showsFit = true;
}

void ChartView::clampScale() {
  PlugInChartBase *c = chart();
  const double smallest = smallestPixelsPerMetre(*c, wxSize(m_vp.pix_width, m_vp.pix_height));
  m_vp.view_scale_ppm = std::clamp(m_vp.view_scale_ppm, smallest, largestPixelsPerMetre(*c));
}

double ChartView::nativePixelsPerMetre() const {
  PlugInChartBase *c = chart();
  return c ? kavhost::nativePixelsPerMetre(*c) : 0;
}

void ChartView::centreOn(double lat, double lon, double ppm) {
  if (!chart()) return;
  m_vp.clat = lat;
  m_vp.clon = lon;
  if (ppm > 0) m_vp.view_scale_ppm = ppm;
  clampScale();
  moved();
}

void ChartView::resize(wxSize size) {
  if (size.x < 1 || size.y < 1 || (size.x == m_vp.pix_width && size.y == m_vp.pix_height)) return;
  m_vp.pix_width = size.x;
  m_vp.pix_height = size.y;
  m_vp.rv_rect = wxRect(0, 0, size.x, size.y);
  if (m_showsFit)
    fit();
  else
    invalidate();
}

wxRect ChartView::sourceRect() const {
  wxRect source;
  chart()->ComputeSourceRectangle(m_vp, &source);
  return source;
}

void ChartView::panBy(int dx, int dy) {
  PlugInChartBase *c = chart();
  if (!c || (dx == 0 && dy == 0)) return;
  if (hasRotation()) return panInFrame(dx, dy);
  const double f = rasterFactor(*c, m_vp);
  double px = 0, py = 0;
  c->latlong_to_chartpix(m_vp.clat, m_vp.clon, px, py);
  PlugIn_ViewPort proposed = m_vp;
  c->chartpix_to_latlong(px - dx * f, py - dy * f, &proposed.clat, &proposed.clon);
  if (!std::isfinite(proposed.clat) || !std::isfinite(proposed.clon)) return;
  c->AdjustVP(m_lastDrawn, proposed);
  m_vp = proposed;
  moved();
}

bool ChartView::zoom(int direction, wxPoint about) {
  PlugInChartBase *c = chart();
  if (!c || direction == 0) return false;
  const double ppm = zoomStep(*c, m_vp.view_scale_ppm, direction);
  const wxSize size(m_vp.pix_width, m_vp.pix_height);
  if (ppm > largestPixelsPerMetre(*c) * (1 + 1e-9) ||
      ppm < smallestPixelsPerMetre(*c, size) * (1 - 1e-9))
    return false;
  if (hasRotation()) return zoomInFrame(ppm, about);
  // The chart pixel under `about` stays under it at the new scale.
  const wxRect before = sourceRect();
  const double f = c->GetRasterScaleFactor();
  const double qx = before.x + about.x * f, qy = before.y + about.y * f;
  PlugIn_ViewPort proposed = m_vp;
  proposed.view_scale_ppm = ppm;
  const double g = rasterFactor(*c, proposed);
  c->chartpix_to_latlong(qx + (size.x / 2.0 - about.x) * g, qy + (size.y / 2.0 - about.y) * g,
                         &proposed.clat, &proposed.clon);
  if (!std::isfinite(proposed.clat) || !std::isfinite(proposed.clon)) return false;
  m_vp = proposed;
  moved();
  return true;
}

void ChartView::panInFrame(int dx, int dy) {
  // The content follows the pointer: the new centre is the position now
  // under the view pixel the centre moves away from.
  double lat, lon;
  if (!ViewFrame(m_vp).toLatLon(m_vp.pix_width / 2.0 - dx, m_vp.pix_height / 2.0 - dy, lat, lon))
    return;
  m_vp.clat = lat;
  m_vp.clon = lon;
  moved();
}

bool ChartView::zoomInFrame(double ppm, wxPoint about) {
  // The position under `about` stays under it: a frame of the new scale
  // centred there gives the new centre at the same offset, mirrored.
  PlugIn_ViewPort there = m_vp;
  const double ax = about.x + 0.5, ay = about.y + 0.5;
  if (!ViewFrame(m_vp).toLatLon(ax, ay, there.clat, there.clon)) return false;
  there.view_scale_ppm = ppm;
  double lat, lon;
  if (!ViewFrame(there).toLatLon(m_vp.pix_width - ax, m_vp.pix_height - ay, lat, lon))
    return false;
  m_vp.clat = lat;
  m_vp.clon = lon;
  m_vp.view_scale_ppm = ppm;
  moved();
  return true;
}

double ChartView::rotationDegrees() const { return viewRotationDegrees(m_vp); }

void ChartView::toggleNorthUp() {
  PlugInChartBase *c = chart();
  if (!c) return;
  const bool northUp = hasRotation() && std::fabs(rotationDegrees()) < 1e-9;
  if (!northUp) {
    setViewRotationDegrees(m_vp, 0);
    m_rotationAsked = true;
  } else if (m_quilt) {
    setViewRotationDegrees(m_vp, chartUpDegrees(*c, m_vp.clat, m_vp.clon));
  } else {
    // A single chart goes back to its own grid.
    setViewRotationDegrees(m_vp, 0);
    m_rotationAsked = false;
  }
  m_lastDrawn.bValid = false;
  invalidate();
}

void ChartView::setScheme(int scheme) {
  m_scheme = scheme;
  invalidate();
}

void ChartView::setQuilt(bool quilt) {
  m_quilt = quilt;
  invalidate();
}

std::vector<QuiltChart> ChartView::quiltCharts() const {
  std::vector<QuiltChart> charts;
  // A single chart turned by a rotation asked of it is a quilt of itself.
  if (!m_quilt) {
    if (!m_charts.empty()) charts.push_back({path(), chart()});
    return charts;
  }
  for (const Entry &e : m_charts) charts.push_back({e.path, e.chart.get()});
  return charts;
}

void ChartView::renderQuilt() {
  for (Entry &e : m_charts)
    if (m_quilt || e.chart.get() == chart()) applyScheme(e);
  const std::vector<QuiltChart> charts = quiltCharts();
  const auto start = std::chrono::steady_clock::now();
  m_patches = planQuilt(charts, m_vp);
  if (!drawQuilt(charts, m_vp, m_patches, hostBackground(m_scheme), m_bitmap,
                 {m_ownViews.get(), this}))
    m_patches.clear();
  // A single chart's patches name it among all the charts given.
  if (!m_quilt)
    for (QuiltPatch &p : m_patches) p.chart = size_t(m_index);
  m_frameMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  m_valid = wxRect(0, 0, m_vp.pix_width, m_vp.pix_height);
  m_lastDrawn = m_vp;
  // The chart at the centre leads: positions, pans and zoom steps follow it.
  const int centre = chartAt(m_patches, m_vp.pix_width / 2, m_vp.pix_height / 2);
  if (centre >= 0 && m_quilt) {
    m_index = centre;
    std::stable_partition(m_patches.begin(), m_patches.end(),
                          [centre](const QuiltPatch &p) { return int(p.chart) == centre; });
  }
}

bool ChartView::stepDetail(int direction) {
  std::vector<QuiltChart> charts = quiltCharts();
  std::vector<size_t> here;
  for (size_t k = 0; k < charts.size(); ++k)
    if (chartCovers(*charts[k].chart, m_vp.clat, m_vp.clon)) here.push_back(k);
  std::sort(here.begin(), here.end(),
            [&charts](size_t a, size_t b) { return moreDetailed(charts[a], charts[b]); });
  const auto at = std::find(here.begin(), here.end(), size_t(m_index));
  long k = at == here.end() ? (direction > 0 ? -1 : long(here.size())) : long(at - here.begin());
  // Page Down goes to more detail, Page Up to less.
  for (k -= direction; k >= 0 && k < long(here.size()); k -= direction) {
    PlugInChartBase &target = *charts[here[size_t(k)]].chart;
    // The scales at which the target wins the centre: within its own range
    // and out of the range of every more detailed chart there.
    const double native = kavhost::nativePixelsPerMetre(target);
    double low = native / 4, high = native * 32;
    for (long m = 0; m < k; ++m)
      high = std::min(
          high, kavhost::nativePixelsPerMetre(*charts[here[size_t(m)]].chart) / 4 * (1 - 1e-6));
    if (low > high) continue;
    double ppm = m_vp.view_scale_ppm;
    if (ppm < low || ppm > high) {
      // The target's own preferred scale nearest its native one that fits.
      ppm = native;
      while (ppm > high) ppm /= 2;
      while (ppm < low) ppm *= 2;
      if (ppm > high) continue;
    }
    m_index = int(here[size_t(k)]);
    m_vp.view_scale_ppm = ppm;
    moved();
    return true;
  }
  return false;
}

void ChartView::render() {
  if (!m_dirty) return;
  m_dirty = false;
  PlugInChartBase *c = chart();
  if (!c) {
    m_bitmap = wxBitmap();
    m_valid = wxRect();
    return;
  }
  if (hasRotation()) return renderQuilt();
  applyScheme(m_charts[size_t(m_index)]);
  const wxRegion region(0, 0, m_vp.pix_width, m_vp.pix_height);
  const auto start = std::chrono::steady_clock::now();
  const wxBitmap &drawn = c->RenderRegionView(m_vp, region);
  m_frameMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The chart reuses its bitmap for the next frame; keep a copy of this one.
  m_bitmap = drawn.IsOk() ? drawn.GetSubBitmap(wxRect(0, 0, drawn.GetWidth(), drawn.GetHeight()))
                          : wxBitmap();
  wxRegion valid;
  c->GetValidCanvasRegion(m_vp, &valid);
  m_valid = valid.GetBox();
  m_lastDrawn = m_vp;
}

bool ChartView::viewToLatLon(double px, double py, double &lat, double &lon) const {
  PlugInChartBase *c = chart();
  if (!c) return false;
  // View pixel (x, y) stands for its centre, as a pointer on it does.
  if (hasRotation()) return ViewFrame(m_vp).toLatLon(px + 0.5, py + 0.5, lat, lon);
  const wxRect source = sourceRect();
  const double f = c->GetRasterScaleFactor();
  c->chartpix_to_latlong(source.x + px * f, source.y + py * f, &lat, &lon);
  return std::isfinite(lat) && std::isfinite(lon);
}

std::vector<ViewPolygon> ChartView::otherOutlines() const {
  std::vector<ViewPolygon> outlines;
  if (!chart()) return outlines;
  for (int k = 0; k < count(); ++k) {
    if (k == m_index) continue;
    for (const GeoPolygon &polygon : coveragePolygons(*m_charts[size_t(k)].chart)) {
      ViewPolygon outline;
      for (const GeoPoint &point : polygon) {
        double px = NAN, py = NAN;
        latLonToView(point.lat, point.lon, px, py);
        outline.emplace_back(px, py);
      }
      outlines.push_back(std::move(outline));
    }
  }
  return outlines;
}

bool ChartView::latLonToView(double lat, double lon, double &px, double &py) const {
  PlugInChartBase *c = chart();
  if (!c) return false;
  if (hasRotation()) {
    if (!ViewFrame(m_vp).toView(lat, lon, px, py)) return false;
    px -= 0.5;
    py -= 0.5;
    return true;
  }
  const wxRect source = sourceRect();
  const double f = c->GetRasterScaleFactor();
  double x = 0, y = 0;
  c->latlong_to_chartpix(lat, lon, x, y);
  px = (x - source.x) / f;
  py = (y - source.y) / f;
  return std::isfinite(px) && std::isfinite(py);
}

double ChartView::scaleDenominator() const { return groundMetresPerPixel() * canvasScaleFactor(); }

double ChartView::northDegrees() const {
  double x0, y0, x1, y1;
  // A hundredth of a degree north of the centre.
  if (!latLonToView(m_vp.clat, m_vp.clon, x0, y0) ||
      !latLonToView(std::min(m_vp.clat + 0.01, 90.0), m_vp.clon, x1, y1))
    return 0;
  return std::atan2(x1 - x0, y0 - y1) * 180 / M_PI;
}

double ChartView::zoomFactor() const {
  const double native = nativePixelsPerMetre();
  return native > 0 ? m_vp.view_scale_ppm / native : 0;
}

double ChartView::groundMetresPerPixel() const {
  // Across a stretch of the view's middle row, shorter than the view.
  const double half = std::max(1.0, std::min(50.0, m_vp.pix_width / 4.0));
  const double x = m_vp.pix_width / 2.0, y = m_vp.pix_height / 2.0;
  double lat1, lon1, lat2, lon2;
  if (!viewToLatLon(x - half, y, lat1, lon1) || !viewToLatLon(x + half, y, lat2, lon2)) return 0;
  return groundDistance(lat1, lon1, lat2, lon2) / (2 * half);
}

}  // namespace kavhost
