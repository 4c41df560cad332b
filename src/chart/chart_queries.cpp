// The chart's slots that convert or place for a view: each works from its
// own viewport and the chart's model alone and leaves nothing behind for
// another call, but for the scale factor the host asks for next.
#include <algorithm>
#include <thread>
#include <utility>

#include "chart_model.h"
#include "chart_rounding.h"
#include "chart_xtr1.h"

using chart_rounding::truncToInt;

namespace {

// Enough for the canvases and render threads of one host.
constexpr size_t kAskingThreads = 16;

}  // namespace

// No view is named here, so the shift is the one the model holds for the chart's centre.
void ChartXTR1::latlong_to_chartpix(double lat, double lon, double &pixx, double &pixy) {
  toChartPixel(*m_model, m_model->rest_shift, lat, lon, pixx, pixy);
}

void ChartXTR1::chartpix_to_latlong(double pixx, double pixy, double *plat, double *plon) {
  toLatLong(*m_model, m_model->rest_shift, pixx, pixy, plat, plon);
}

// The placement is computed afresh from the given viewport, so the answer does not depend on which
// view was drawn last.
int ChartXTR1::latlong_to_viewpix(double lat, double lon, const PlugIn_ViewPort &vp, int *px,
                                  int *py) {
  toViewPixel(*m_model, placeView(vp), lat, lon, vp, px, py);
  return 0;
}

int ChartXTR1::viewpix_to_latlong(const PlugIn_ViewPort &vp, int px, int py, double *plat,
                                  double *plon) {
  fromViewPixel(*m_model, placeView(vp), vp, px, py, plat, plon);
  return 0;
}

// Takes no lock itself: the caller must hold m_chart_lock, as these members and the list of asked
// factors are shared between threads.
void ChartXTR1::recordDrawnView(const ViewPlacement &placed) {
  m_lat_adjust = placed.shift.lat;
  m_lon_adjust = placed.shift.lon;
  m_source_rect = placed.source;
  m_piraster_scale_factor = placed.scale_factor;
  noteAskedScaleFactor(placed.scale_factor);
}

// Keeps one entry per thread, ordered by latest use. The thread's old entry is removed first, then
// the front one, the oldest, if 16 remain, and the new one goes to the back. The caller must hold
// m_chart_lock.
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
  // A thread with no entry, or whose entry was dropped, gets the factor of the last view drawn.
  return m_piraster_scale_factor;
}

void ChartXTR1::ComputeSourceRectangle(const PlugIn_ViewPort &vp, wxRect *pSourceRect) {
  const ViewPlacement placed = placeView(vp);
  trace(" ComputeSourceRect... PPM: %g  vp.view_scale_ppm: %g   m_piraster_scale_factor: %g\n",
        m_model->pix_per_metre, vp.view_scale_ppm, placed.scale_factor);
  *pSourceRect = placed.source;
  // Locked only now, because the placement reads nothing but the fixed model; the list of factors
  // is what needs guarding.
  wxCriticalSectionLocker lock(m_chart_lock);
  noteAskedScaleFactor(placed.scale_factor);
}

void ChartXTR1::GetValidCanvasRegion(const PlugIn_ViewPort &VPoint, wxRegion *pValidRegion) {
  const wxRect S = placeView(VPoint).source;
  // Screen pixels per chart pixel. With s = 2, S.x = -100 and a chart 300 wide, left is 200 and
  // chartRight is (300 + 100) * 2 = 800; a view 1000 wide is then valid from 200 to 800.
  const double s = VPoint.view_scale_ppm / m_model->pix_per_metre;
  const int left = S.x < 0 ? truncToInt(-S.x * s) : 0;
  const int top = S.y < 0 ? truncToInt(-S.y * s) : 0;
  int right = VPoint.pix_width;
  int bottom = VPoint.pix_height;
  const int chartRight = truncToInt((m_size_x - S.x) * s);
  const int chartBottom = truncToInt((m_size_y - S.y) * s);
  if (chartRight < right) right = chartRight;
  if (chartBottom < bottom) bottom = chartBottom;
  pValidRegion->Clear();
  // A chart wholly outside the view leaves the region empty.
  if (right > left && bottom > top)
    pValidRegion->Union(wxRect(left, top, right - left, bottom - top));
}

bool ChartXTR1::WouldRenderChange(const PlugIn_ViewPort &previous,
                                  const PlugIn_ViewPort &proposed) {
  const wxRect before = placeView(previous).source;
  const wxRect after = placeView(proposed).source;
  wxCriticalSectionLocker lock(m_chart_lock);
  // Answers false only if the source rectangle and the view scale are both equal and the cache is
  // valid. The scales are compared exactly, so the smallest difference counts as a change.
  return !(before == after && m_cache_valid && previous.view_scale_ppm == proposed.view_scale_ppm);
}
