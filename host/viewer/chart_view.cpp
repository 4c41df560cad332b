#include "chart_view.h"

#include <chrono>
#include <cmath>

#include <wx/gdicmn.h>
#include <wx/region.h>

#include "host_session.h"

namespace kavhost {
namespace {

// A small trial scale: the chart's raster scale factor for it carries the
// native resolution with many digits.
constexpr double kTrialPpm = 1e-3;

}  // namespace

double canvasScaleFactor() {
  const wxSize ppi = wxGetDisplayPPI();
  return (ppi.x > 0 ? ppi.x : 96) / 0.0254;
}

ChartView::ChartView(HostSession &session, std::vector<std::string> paths, wxSize size,
                     int scheme)
    : m_session(session), m_scheme(scheme) {
  for (std::string &p : paths) m_charts.push_back(Entry{std::move(p), nullptr, {}, false});
  m_vp.pix_width = size.x;
  m_vp.pix_height = size.y;
  m_vp.rv_rect = wxRect(0, 0, size.x, size.y);
}

ChartView::~ChartView() = default;

const std::string &ChartView::path() const { return m_charts[size_t(m_index)].path; }
const std::string &ChartView::error() const { return m_charts[size_t(m_index)].error; }
PlugInChartBase *ChartView::chart() const { return m_charts[size_t(m_index)].chart.get(); }

bool ChartView::open(Entry &entry) {
  entry.tried = true;
  std::unique_ptr<PlugInChartBase> chart(m_session.createChart("ChartXTR1"));
  if (!chart) {
    entry.error = "the plug-in offers no chart class ChartXTR1";
    return false;
  }
  const int init = chart->Init(wxString::FromUTF8(entry.path), 0);
  if (init != 0 || !chart->IsReadyToRender()) {
    entry.error = "cannot open chart (Init returned " + std::to_string(init) + "): " + entry.path;
    return false;
  }
  entry.chart = std::move(chart);
  return true;
}

bool ChartView::select(int index) {
  if (index < 0 || index >= count()) return false;
  m_index = index;
  Entry &entry = m_charts[size_t(index)];
  if (!entry.tried) open(entry);
  m_lastDrawn.bValid = false;
  invalidate();
  PlugInChartBase *c = entry.chart.get();
  if (!c) return false;
  double lat = 0, lon = 0;
  c->chartpix_to_latlong(c->GetSize_X() / 2.0, c->GetSize_Y() / 2.0, &lat, &lon);
  m_vp.clat = lat;
  m_vp.clon = lon;
  m_vp.skew = 0;
  m_vp.bValid = true;
  m_vp.view_scale_ppm = nativePixelsPerMetre();
  c->SetColorScheme(m_scheme, true);
  return true;
}

double ChartView::nativePixelsPerMetre() const {
  PlugInChartBase *c = chart();
  if (!c) return 0;
  PlugIn_ViewPort trial = m_vp;
  trial.view_scale_ppm = kTrialPpm;
  wxRect source;
  c->ComputeSourceRectangle(trial, &source);
  return c->GetNearestPreferredScalePPM(c->GetRasterScaleFactor() * kTrialPpm);
}

void ChartView::centreOn(double lat, double lon, double ppm) {
  m_vp.clat = lat;
  m_vp.clon = lon;
  if (ppm > 0) m_vp.view_scale_ppm = ppm;
  invalidate();
}

void ChartView::resize(wxSize size) {
  if (size.x < 1 || size.y < 1 || (size.x == m_vp.pix_width && size.y == m_vp.pix_height)) return;
  m_vp.pix_width = size.x;
  m_vp.pix_height = size.y;
  m_vp.rv_rect = wxRect(0, 0, size.x, size.y);
  invalidate();
}

void ChartView::panBy(int dx, int dy) {
  PlugInChartBase *c = chart();
  if (!c || (dx == 0 && dy == 0)) return;
  wxRect source;
  c->ComputeSourceRectangle(m_vp, &source);
  const double f = c->GetRasterScaleFactor();
  double px = 0, py = 0;
  c->latlong_to_chartpix(m_vp.clat, m_vp.clon, px, py);
  PlugIn_ViewPort proposed = m_vp;
  c->chartpix_to_latlong(px - dx * f, py - dy * f, &proposed.clat, &proposed.clon);
  c->AdjustVP(m_lastDrawn, proposed);
  m_vp = proposed;
  invalidate();
}

bool ChartView::zoom(int steps) {
  PlugInChartBase *c = chart();
  if (!c || steps == 0) return false;
  const double ppm = c->GetNearestPreferredScalePPM(m_vp.view_scale_ppm * std::pow(2.0, steps));
  const double scale = canvasScaleFactor() / ppm;
  const double smallest = c->GetNormalScaleMin(canvasScaleFactor(), true);
  const double largest = c->GetNormalScaleMax(canvasScaleFactor(), m_vp.pix_width);
  if (ppm == m_vp.view_scale_ppm || scale < smallest * (1 - 1e-9) || scale > largest * (1 + 1e-9))
    return false;
  m_vp.view_scale_ppm = ppm;
  invalidate();
  return true;
}

void ChartView::setScheme(int scheme) {
  m_scheme = scheme;
  if (PlugInChartBase *c = chart()) c->SetColorScheme(scheme, true);
  invalidate();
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

bool ChartView::viewToLatLon(int px, int py, double &lat, double &lon) const {
  PlugInChartBase *c = chart();
  if (!c) return false;
  wxRect source;
  c->ComputeSourceRectangle(m_vp, &source);
  const double f = c->GetRasterScaleFactor();
  c->chartpix_to_latlong(source.x + px * f, source.y + py * f, &lat, &lon);
  return true;
}

double ChartView::scaleDenominator() const {
  return m_vp.view_scale_ppm > 0 ? canvasScaleFactor() / m_vp.view_scale_ppm : 0;
}

}  // namespace kavhost
