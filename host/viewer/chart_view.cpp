#include "chart_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <wx/region.h>

#include "chart_coverage.h"
#include "chart_in_view.h"
#include "chart_opening.h"
#include "host_background.h"
#include "measure.h"
#include "view_frame.h"
#include "view_scales.h"

namespace kavhost {
namespace {

// Threads beside the canvas's own that turn or copy patches into the
// picture: a copy is bound by memory, which a few threads fill.
constexpr int kBandHelpers = 3;

// Chart pixels per view pixel for a viewport, as the chart rounds them.
double rasterFactor(PlugInChartBase &chart, const PlugIn_ViewPort &vp) {
  wxRect source;
  chart.ComputeSourceRectangle(vp, &source);
  return chart.GetRasterScaleFactor();
}

}  // namespace

// Display pixels per metre, from pixels per inch; a display that reports none counts as 96, about
// 3780 per metre.
double canvasScaleFactor() {
  const wxSize ppi = wxGetDisplayPPI();
  return (ppi.x > 0 ? ppi.x : 96) / 0.0254;
}

ChartView::ChartView(wxSize size, int scheme)
    : m_pool(std::make_shared<ChartPool>(nullptr, 0)),
      m_scheme(scheme),
      m_ownViews(std::make_shared<ChartViews>()),
      m_bandThreads(std::make_shared<BandThreads>(kBandHelpers)) {
  m_vp.pix_width = size.x;
  m_vp.pix_height = size.y;
  m_vp.rv_rect = wxRect(0, 0, size.x, size.y);
}

ChartView::ChartView(const ChartView &sharing, wxSize size)
    : m_pool(sharing.m_pool),
      m_scheme(sharing.m_scheme),
      m_quilt(sharing.m_quilt),
      m_rotationAsked(sharing.m_rotationAsked),
      m_ownViews(sharing.m_ownViews),
      m_bandThreads(sharing.m_bandThreads) {
  m_vp = sharing.m_vp;
  m_vp.pix_width = size.x;
  m_vp.pix_height = size.y;
  m_vp.rv_rect = wxRect(0, 0, size.x, size.y);
  m_index = sharing.m_index;
  m_showsFit = sharing.m_showsFit;
  listenToPool();
}

void ChartView::listenToPool() {
  m_poolListener =
      m_pool->listen([this](size_t chart) { dropChartViews(m_pool->facts(chart).path); });
}

void ChartView::dropChartViews(const std::string &path) { m_ownViews->dropChart(path); }

void ChartView::applyScheme(size_t index, PlugInChartBase &chart) {
  int &given = m_pool->scheme(index);
  if (given == m_scheme) return;
  chart.SetColorScheme(m_scheme, true);
  given = m_scheme;
}

ChartView::~ChartView() {
  if (m_poolListener >= 0) m_pool->unlisten(m_poolListener);
  m_ownViews->dropCanvas(this);
}

const std::string &ChartView::path() const {
  static const std::string none;
  return count() == 0 ? none : pathOf(size_t(m_index));
}

PlugInChartBase *ChartView::chart() const {
  return count() == 0 ? nullptr : m_pool->chart(size_t(m_index));
}

void ChartView::open(HostSession &session, const std::vector<std::string> &paths,
                     size_t openLimit) {
  m_pool = std::make_shared<ChartPool>(
      [&session](const std::string &path, std::string &problem) {
        OpenedChart opened = openViewerChart(session, path);
        problem = opened.problem;
        return std::move(opened.chart);
      },
      openLimit);
  listenToPool();
  // Each chart opens once to learn its facts, and stays open while the
  // bound allows.
  for (const std::string &path : paths) {
    OpenedChart opened = openViewerChart(session, path);
    if (!opened.chart) {
      m_pool->addFailure(path + ": " + opened.problem);
      continue;
    }
    ChartFacts facts = readChartFacts(path, *opened.chart);
    m_pool->add(std::move(facts), std::move(opened.chart));
  }
}

// The revision rises even when a redraw is already pending.
void ChartView::invalidate() {
  m_dirty = true;
  ++m_revision;
}

void ChartView::moved() {
  m_showsFit = false;
  m_note.clear();
  invalidate();
}

bool ChartView::select(int index) {
  if (index < 0 || index >= count()) return false;
  const bool keep =
      m_vp.bValid && factsCover(factsOf(size_t(index)), m_vp.clat, m_vp.clon);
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
  // Set here because fit() calls invalidate(), not moved(), which would clear it.
  m_showsFit = true;
}

// Needs an open chart, and a smallest scale no larger than the largest, as std::clamp requires.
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
  // Zero or less keeps the present scale, which is still clamped to the chart's limits.
  if (ppm > 0) m_vp.view_scale_ppm = ppm;
  clampScale();
  moved();
}

void ChartView::resize(wxSize size) {
  // An unchanged size returns early, so repeated size events cause no redraw.
  if (size.x < 1 || size.y < 1 || (size.x == m_vp.pix_width && size.y == m_vp.pix_height)) return;
  m_vp.pix_width = size.x;
  m_vp.pix_height = size.y;
  m_vp.rv_rect = wxRect(0, 0, size.x, size.y);
  if (m_showsFit)
    fit();
  else
    invalidate();
}

// Needs an open chart. It also leaves the chart's raster factor set for m_vp, which callers read
// next.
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
  // under the point the centre moves away from.
  double lat, lon;
  if (!ViewFrame(m_vp).toLatLon(m_vp.pix_width / 2.0 - dx, m_vp.pix_height / 2.0 - dy, lat, lon))
    return;
  m_vp.clat = lat;
  m_vp.clon = lon;
  moved();
}

bool ChartView::zoomInFrame(double ppm, wxPoint about) {
  // The position under `about` stays under it: a frame of the new scale
  // centred there has the new centre at the same offset, mirrored.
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

// Only noted here; the charts are told by applyScheme() when the next frame is drawn.
void ChartView::setScheme(int scheme) {
  m_scheme = scheme;
  invalidate();
}

void ChartView::setQuilt(bool quilt) {
  m_quilt = quilt;
  invalidate();
}

bool ChartView::viewBox(GeoBox &box) const {
  // The border sampled, since a turned view's corners need not be its
  // extremes on the earth.
  constexpr int kSteps = 8;
  const double w = m_vp.pix_width, h = m_vp.pix_height;
  box = {90, -90, 1e9, -1e9};
  bool any = false;
  for (int k = 0; k <= kSteps; ++k) {
    const double t = double(k) / kSteps;
    const double points[4][2] = {{t * w, 0}, {t * w, h}, {0, t * h}, {w, t * h}};
    for (const auto &point : points) {
      double lat, lon;
      if (!viewToLatLon(point[0], point[1], lat, lon)) continue;
      box = {std::min(box.south, lat), std::max(box.north, lat), std::min(box.west, lon),
             std::max(box.east, lon)};
      any = true;
    }
  }
  return any;
}

std::vector<size_t> ChartView::candidates(const GeoBox &box, bool underzoom) const {
  std::vector<size_t> found;
  for (size_t k : m_pool->meeting(box)) {
    const ChartFacts &f = factsOf(k);
    const ScaleRange range{f.scaleMin, f.scaleMax};
    if (admitsScale(range, m_vp) || (underzoom && underzoomDraws(range, m_vp))) found.push_back(k);
  }
  return found;
}

std::vector<QuiltChart> ChartView::openCharts(const std::vector<size_t> &wanted,
                                              std::vector<size_t> &indices) {
  std::vector<QuiltChart> charts;
  indices.clear();
  for (size_t k : wanted) {
    PlugInChartBase *c = m_pool->chart(k);
    if (!c) continue;
    applyScheme(k, *c);
    charts.push_back({pathOf(k), c});
    indices.push_back(k);
  }
  return charts;
}

std::vector<QuiltChart> ChartView::planFrame(std::vector<size_t> &indices) {
  m_patches.clear();
  indices.clear();
  GeoBox box;
  if (!viewBox(box)) return {};
  if (!m_quilt) {
    // A single chart turned by a rotation asked of it: a quilt of itself.
    std::vector<QuiltChart> charts = openCharts({size_t(m_index)}, indices);
    m_patches = planQuilt(charts, m_vp, &m_coverage);
    return charts;
  }
  const std::vector<size_t> admitted = candidates(box, false);
  std::vector<QuiltChart> charts = openCharts(admitted, indices);
  m_patches = planQuilt(charts, m_vp, &m_coverage);
  // Charts of a larger range are opened only where those of the view's
  // scale leave the view open, and planned again only if there are any.
  long long drawn = 0;
  for (const QuiltPatch &patch : m_patches) drawn += patch.pixels;
  if (drawn < (long long)m_vp.pix_width * m_vp.pix_height) {
    const std::vector<size_t> wider = candidates(box, true);
    if (wider == admitted) return charts;
    charts = openCharts(wider, indices);
    m_patches = planQuilt(charts, m_vp, &m_coverage);
  }
  return charts;
}

void ChartView::renderQuilt() {
  const unsigned long mark = m_pool->mark();
  const auto start = std::chrono::steady_clock::now();
  std::vector<size_t> indices;
  const std::vector<QuiltChart> charts = planFrame(indices);
  m_planMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Into the viewer's own picture, never into a chart's frame shown before.
  if (!drawQuilt(charts, m_vp, m_patches, hostBackground(m_scheme), m_picture,
                 {m_ownViews.get(), this, m_bandThreads.get()}))
    m_patches.clear();
  m_bitmap = m_picture;
  m_frameMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (QuiltPatch &patch : m_patches) patch.chart = indices[patch.chart];
  m_valid = wxRect(0, 0, m_vp.pix_width, m_vp.pix_height);
  m_lastDrawn = m_vp;
  // The chart at the centre leads: positions, pans and zoom steps follow it.
  const int centre = chartAt(m_patches, m_vp.pix_width / 2, m_vp.pix_height / 2);
  if (centre >= 0 && m_quilt) {
    m_index = centre;
    std::stable_partition(m_patches.begin(), m_patches.end(),
                          [centre](const QuiltPatch &p) { return int(p.chart) == centre; });
  }
  m_pool->trim(mark);
}

bool ChartView::underzoom() const {
  return std::any_of(m_patches.begin(), m_patches.end(),
                     [](const QuiltPatch &p) { return p.underzoom; });
}

void ChartView::home() {
  if (m_quilt && count() > 0) {
    // The least detailed chart of the set.
    int least = 0;
    for (int k = 1; k < count(); ++k)
      if (moreDetailed(factsOf(size_t(least)), factsOf(size_t(k)))) least = k;
    m_index = least;
    m_lastDrawn.bValid = false;
  }
  fit();
}

bool ChartView::stepDetail(int direction) {
  std::vector<size_t> here;
  for (size_t k = 0; k < size_t(count()); ++k)
    if (factsCover(factsOf(k), m_vp.clat, m_vp.clon)) here.push_back(k);
  std::sort(here.begin(), here.end(),
            [this](size_t a, size_t b) { return moreDetailed(factsOf(a), factsOf(b)); });
  const auto at = std::find(here.begin(), here.end(), size_t(m_index));
  long k = at == here.end() ? (direction > 0 ? -1 : long(here.size())) : long(at - here.begin());
  // Page Down goes to more detail, Page Up to less.
  for (k -= direction; k >= 0 && k < long(here.size()); k -= direction) {
    const size_t target = here[size_t(k)];
    PlugInChartBase *chart = m_pool->chart(target);
    if (!chart) continue;
    // The scales at which the target wins the centre: within its own range
    // and out of the range of every more detailed chart there.
    PpmRange wins = ppmRange(normalScaleRange(*chart));
    for (long m = 0; m < k; ++m) {
      const ChartFacts &f = factsOf(here[size_t(m)]);
      wins.high = std::min(wins.high, ppmRange({f.scaleMin, f.scaleMax}).low * (1 - 1e-6));
    }
    // Of the target's preferred scales (native times a power of two) there,
    // the one nearest the view's.
    const double native = kavhost::nativePixelsPerMetre(*chart);
    const double lowest = std::ceil(std::log2(wins.low / native) - 1e-9);
    const double highest = std::floor(std::log2(wins.high / native) + 1e-9);
    if (lowest > highest) continue;
    const double level = std::round(std::log2(m_vp.view_scale_ppm / native));
    m_index = int(target);
    m_vp.view_scale_ppm = std::ldexp(native, int(std::clamp(level, lowest, highest)));
    moved();
    return true;
  }
  m_note = direction > 0 ? "no more detailed chart at the centre"
                         : "no less detailed chart at the centre";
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
  const unsigned long mark = m_pool->mark();
  applyScheme(size_t(m_index), *c);
  const wxRegion region(0, 0, m_vp.pix_width, m_vp.pix_height);
  const auto start = std::chrono::steady_clock::now();
  const wxBitmap &drawn = c->RenderRegionView(m_vp, region);
  m_frameMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The chart's own frame, held: the chart draws its next frame into its
  // other one while this one is held, so showing it takes no copy.
  m_bitmap = drawn.IsOk() ? drawn : wxBitmap();
  wxRegion valid;
  c->GetValidCanvasRegion(m_vp, &valid);
  m_valid = valid.GetBox();
  m_lastDrawn = m_vp;
  m_pool->trim(mark);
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
  GeoBox box;
  if (!viewBox(box)) return outlines;
  // With nothing drawn the current chart is outlined too.
  const bool drawn = !m_quilt || !m_patches.empty();
  for (size_t k : m_pool->meeting(box)) {
    if (drawn && int(k) == m_index) continue;
    for (const GeoPolygon &polygon : factsOf(k).coverage) {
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

// Ten metres to a pixel at 96 pixels per inch gives about 37795. The result is 0 when the ground
// distance is unknown.
double ChartView::scaleDenominator() const { return groundMetresPerPixel() * canvasScaleFactor(); }

double ChartView::northDegrees() const {
  double x0, y0, x1, y1;
  // A hundredth of a degree north of the centre.
  if (!latLonToView(m_vp.clat, m_vp.clon, x0, y0) ||
      !latLonToView(std::min(m_vp.clat + 0.01, 90.0), m_vp.clon, x1, y1))
    return 0;
  // View rows grow downwards, hence y0 - y1. North straight up gives 0, north to the right gives
  // 90.
  return std::atan2(x1 - x0, y0 - y1) * 180 / M_PI;
}

// At the chart's native scale this is 1, at twice the pixels per metre 2, and without a chart 0.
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
  // On the ellipsoid, as the measure and the true scale asked of a view.
  return rhumbLeg(lat1, lon1, lat2, lon2).metres / (2 * half);
}

}  // namespace kavhost
