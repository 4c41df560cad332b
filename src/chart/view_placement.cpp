// Placing a view on the chart, and the queries that place one: each works
// from its own viewport alone and leaves nothing behind for another call.
#include "view_placement.h"

#include <algorithm>
#include <cmath>

#include "chart_rounding.h"
#include "chart_xtr1.h"
#include "datums.h"

using chart_rounding::roundHalfAway;
using chart_rounding::truncToInt;

namespace {

// Enough for the canvases and render threads of one host.
constexpr size_t kAskingThreads = 16;

}  // namespace

// One rule for every conversion: the chart's own DTM shift when it gives
// one, else the Molodensky shift of its known datum at the given position,
// else none.
DatumShift ChartXTR1::datumShiftAt(double clat, double clon) const {
  DatumShift shift;
  if (m_dtm_lat_sec != 0 || m_dtm_lon_sec != 0) {
    shift.lon = m_dtm_lon_sec / -3600.;
    shift.lat = m_dtm_lat_sec / -3600.;
  } else if (m_datum_row >= 0 && m_datum_row != kDatumRowWGS84) {
    double lat, lon;
    molodenskyShift(clat, clon, m_datum_row, kDatumRowWGS84, &lat, &lon);
    shift.lon = -(lon - clon);
    shift.lat = -(lat - clat);
  }
  return shift;
}

ViewPlacement ChartXTR1::placeView(const PlugIn_ViewPort &vp) const {
  ViewPlacement placed;
  placed.shift = datumShiftAt(vp.clat, vp.clon);
  placed.scale_factor = std::round(m_pix_per_metre * 100000 / vp.view_scale_ppm) / 100000;
  double px = 0, py = 0;
  toChartPixel(placed.shift, vp.clat, vp.clon, px, py);
  const double f = placed.scale_factor;
  placed.source.x = roundHalfAway(px - vp.pix_width * f * 0.5);
  placed.source.y = roundHalfAway(py - vp.pix_height * f * 0.5);
  placed.source.width = roundHalfAway(vp.pix_width * f);
  placed.source.height = roundHalfAway(vp.pix_height * f);
  return placed;
}

void ChartXTR1::recordDrawnView(const ViewPlacement &placed) {
  m_lat_adjust = placed.shift.lat;
  m_lon_adjust = placed.shift.lon;
  m_source_rect = placed.source;
  m_piraster_scale_factor = placed.scale_factor;
  noteAskedScaleFactor(placed.scale_factor);
}

void ChartXTR1::noteAskedScaleFactor(double factor) {
  const std::thread::id self = std::this_thread::get_id();
  auto &asked = m_asked_scale_factors;
  asked.erase(std::remove_if(asked.begin(), asked.end(),
                             [&](const std::pair<std::thread::id, double> &e) {
                               return e.first == self;
                             }),
              asked.end());
  if (asked.size() >= kAskingThreads) asked.erase(asked.begin());
  asked.emplace_back(self, factor);
}

double ChartXTR1::GetRasterScaleFactor() {
  wxCriticalSectionLocker lock(m_chart_lock);
  const std::thread::id self = std::this_thread::get_id();
  for (const std::pair<std::thread::id, double> &e : m_asked_scale_factors)
    if (e.first == self) return e.second;
  return m_piraster_scale_factor;
}

void ChartXTR1::ComputeSourceRectangle(const PlugIn_ViewPort &vp, wxRect *pSourceRect) {
  const ViewPlacement placed = placeView(vp);
  trace(" ComputeSourceRect... PPM: %g  vp.view_scale_ppm: %g   m_piraster_scale_factor: %g\n",
        m_pix_per_metre, vp.view_scale_ppm, placed.scale_factor);
  *pSourceRect = placed.source;
  wxCriticalSectionLocker lock(m_chart_lock);
  noteAskedScaleFactor(placed.scale_factor);
}

void ChartXTR1::GetValidCanvasRegion(const PlugIn_ViewPort &VPoint, wxRegion *pValidRegion) {
  const wxRect S = placeView(VPoint).source;
  const double s = VPoint.view_scale_ppm / m_pix_per_metre;
  const int left = S.x < 0 ? truncToInt(-S.x * s) : 0;
  const int top = S.y < 0 ? truncToInt(-S.y * s) : 0;
  int right = VPoint.pix_width;
  int bottom = VPoint.pix_height;
  const int chartRight = truncToInt((m_size_x - S.x) * s);
  const int chartBottom = truncToInt((m_size_y - S.y) * s);
  if (chartRight < right) right = chartRight;
  if (chartBottom < bottom) bottom = chartBottom;
  pValidRegion->Clear();
  if (right > left && bottom > top)
    pValidRegion->Union(wxRect(left, top, right - left, bottom - top));
}

bool ChartXTR1::WouldRenderChange(const PlugIn_ViewPort &previous,
                                  const PlugIn_ViewPort &proposed) {
  const wxRect before = placeView(previous).source, after = placeView(proposed).source;
  wxCriticalSectionLocker lock(m_chart_lock);
  return !(before == after && m_cache_valid && previous.view_scale_ppm == proposed.view_scale_ppm);
}
