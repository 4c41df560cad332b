// RenderRegionView and its helpers: where the view lies on the raster, the
// choice between drawing by rectangles and the view cache, the whole render.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include <wx/log.h>

#include "chart_raster.h"
#include "chart_rounding.h"
#include "chart_xtr1.h"
#include "datums.h"
#include "pixel_cache.h"
#include "render_bands.h"
#include "scaled_render.h"

using chart_rounding::roundHalfAway;
using chart_rounding::truncToInt;

namespace {

// A view the chart can place: a positive scale and size.
bool drawable(const PlugIn_ViewPort &vp) {
  return vp.view_scale_ppm > 0 && std::isfinite(vp.view_scale_ppm) && vp.pix_width > 0 &&
         vp.pix_height > 0;
}

int regionRectCount(const wxRegion &region) {
  int count = 0;
  for (wxRegionIterator it(region); it; ++it) count++;
  return count;
}

}  // namespace

void ChartXTR1::ComputeSourceRectangle(const PlugIn_ViewPort &vp, wxRect *pSourceRect) {
  wxCriticalSectionLocker lock(m_chart_lock);
  m_piraster_scale_factor = std::round(m_pix_per_metre * 100000 / vp.view_scale_ppm) / 100000;
  trace(" ComputeSourceRect... PPM: %g  vp.view_scale_ppm: %g   m_piraster_scale_factor: %g\n",
        m_pix_per_metre, vp.view_scale_ppm, m_piraster_scale_factor);
  double px = 0, py = 0;
  latlong_to_chartpix(vp.clat, vp.clon, px, py);
  const double f = m_piraster_scale_factor;
  pSourceRect->x = roundHalfAway(px - vp.pix_width * f * 0.5);
  pSourceRect->y = roundHalfAway(py - vp.pix_height * f * 0.5);
  pSourceRect->width = roundHalfAway(vp.pix_width * f);
  pSourceRect->height = roundHalfAway(vp.pix_height * f);
}

// One rule for every conversion, before and after a view: the chart's own
// DTM shift when it gives one, else the Molodensky shift of its known datum
// at the given position, else none.
void ChartXTR1::applyDatumAdjustment(double clat, double clon) {
  if (m_dtm_lat_sec != 0 || m_dtm_lon_sec != 0) {
    m_lon_adjust = m_dtm_lon_sec / -3600.;
    m_lat_adjust = m_dtm_lat_sec / -3600.;
  } else if (m_datum_row >= 0 && m_datum_row != kDatumRowWGS84) {
    double lat, lon;
    molodenskyShift(clat, clon, m_datum_row, kDatumRowWGS84, &lat, &lon);
    m_lon_adjust = -(lon - clon);
    m_lat_adjust = -(lat - clat);
  } else {
    m_lon_adjust = m_lat_adjust = 0;
  }
}

void ChartXTR1::PrepareViewport(const PlugIn_ViewPort &vp) {
  applyDatumAdjustment(vp.clat, vp.clon);
  ComputeSourceRectangle(vp, &m_source_rect);
  if (vp.bValid) m_last_viewport = vp;
}

// Memory the render cannot get leaves an empty bitmap and a cache that is
// not trusted again.
wxBitmap &ChartXTR1::RenderRegionView(const PlugIn_ViewPort &VPoint, const wxRegion &Region) {
  wxCriticalSectionLocker lock(m_chart_lock);
  if (!m_raster || !drawable(VPoint)) return m_dummy_bitmap;
  try {
    wxBitmap &bitmap = renderRegion(VPoint, Region);
    noteUnreadableRows();
    return bitmap;
  } catch (const std::bad_alloc &) {
    m_cache_valid = false;
    return m_dummy_bitmap;
  }
}

// Once per chart and kind, so that the plotter's log tells why a view has
// black or misplaced rows.
void ChartXTR1::noteUnreadableRows() {
  if (!m_unreadable_logged && m_raster->unreadableRows() != 0) {
    m_unreadable_logged = true;
    wxLogMessage("%s", "   KAV_PI: chart rows could not be read, drawn black: " + m_FullPath);
  }
  if (!m_damaged_logged && m_raster->damagedRows() != 0) {
    m_damaged_logged = true;
    wxLogMessage("%s", "   KAV_PI: chart rows are damaged, their row numbers disagree: " +
                           m_FullPath);
  }
}

wxBitmap &ChartXTR1::renderRegion(const PlugIn_ViewPort &VPoint, const wxRegion &Region) {
  static std::atomic<int> s_render_count{0};

  PrepareViewport(VPoint);
  const wxRect dest(0, 0, VPoint.pix_width, VPoint.pix_height);
  const double f = m_piraster_scale_factor;
  if (m_debug_trace)
    trace("%d RenderRegion  ScaleType:  %d   factor:  %g\n", s_render_count++, 1, f);

  if (std::fabs(m_last_view_ppm - VPoint.view_scale_ppm) > 1e-9 || m_last_dest_rect != dest)
    m_cache_valid = false;
  if (!m_pixel_cache || m_pixel_cache->width() != dest.width ||
      m_pixel_cache->height() != dest.height)
    m_pixel_cache.reset(new PixelCache(dest.width, dest.height, 24));
  m_last_view_ppm = VPoint.view_scale_ppm;
  m_last_dest_rect = dest;

  if (m_cache_valid && Region == m_last_region && m_source_rect == cache_rect) {
    trace("  Using Current PixelCache\n");
    return m_pixel_cache->GetBitmap();
  }
  m_last_region = Region;
  const int nRect = regionRectCount(Region);
  const double scaleX = double(m_source_rect.width) / dest.width;
  const int cs1d = m_source_rect.width / dest.width;
  const bool notDigital = scaleX <= 1 || std::fabs(scaleX - roundHalfAway(scaleX)) > 1e-4 ||
                          cs1d != roundHalfAway(scaleX);
  if (f < 1 || (nRect > 4 && nRect < 20 && notDigital)) {
    trace("   RenderRegion by rect iterator   n_rect: %d\n", nRect);
    m_pixel_cache->BlackenUndrawn(runOnRenderThreads);
    for (wxRegionIterator it(Region); it; ++it) {
      // The host's rectangles are drawn only where they lie inside the view.
      const wxRect part = it.GetRect().Intersect(dest);
      if (!part.IsEmpty()) renderScaled(m_source_rect, part, dest.width, f, SCALE_SUBSAMPLE);
    }
    m_cached_scale_type = SCALE_SUBSAMPLE;
    cache_rect = m_source_rect;
    m_cache_valid = false;
    return m_pixel_cache->GetBitmap();
  }
  trace("  Render Region By GVUC\n");
  GetViewUsingCache(m_source_rect, dest, Region, SCALE_SMOOTH);
  return m_pixel_cache->GetBitmap();
}

namespace {

// The view pixels that may show the chart: those whose chart pixels, or the
// block averaged for them, lie within a few chart pixels of it. Every other
// pixel of a whole drawing is black.
wxRect chartPart(const wxRect &S, const wxRect &D, double factor, int width, int height) {
  if (!(factor > 0) || !std::isfinite(factor)) return D;
  const double margin = std::max(factor, 1.0) + 2;
  auto span = [&](int origin, int size, int viewSize, int &a, int &b) {
    a = int(std::clamp(std::floor((-margin - origin) / factor), 0.0, double(viewSize)));
    const double end = std::ceil((size + margin - origin) / factor) + 1;
    b = int(std::clamp(end, double(a), double(viewSize)));
  };
  int x0, x1, y0, y1;
  span(S.x, width, D.width, x0, x1);
  span(S.y, height, D.height, y0, y1);
  return wxRect(D.x + x0, D.y + y0, x1 - x0, y1 - y0);
}

}  // namespace

bool ChartXTR1::RenderFullView(const wxRect &source, const wxRect &dest, int scale_type) {
  const double factor = double(source.width) / dest.width;
  const wxRect part = chartPart(source, dest, factor, m_size_x, m_size_y);
  m_pixel_cache->blackenOutside(part, runOnRenderThreads);
  if (!part.IsEmpty()) renderScaled(source, part, dest.width, factor, scale_type);
  m_pixel_cache->MarkDrawn();
  cache_rect = source;
  m_cache_rect_scaled = dest;
  m_cached_scale_type = scale_type;
  m_cache_valid = true;
  return true;
}

void ChartXTR1::GetValidCanvasRegion(const PlugIn_ViewPort &VPoint, wxRegion *pValidRegion) {
  wxCriticalSectionLocker lock(m_chart_lock);
  PrepareViewport(VPoint);
  const double s = VPoint.view_scale_ppm / m_pix_per_metre;
  const wxRect &S = m_source_rect;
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
  wxCriticalSectionLocker lock(m_chart_lock);
  wxRect before, after;
  ComputeSourceRectangle(previous, &before);
  ComputeSourceRectangle(proposed, &after);
  return !(before == after && m_cache_valid && previous.view_scale_ppm == proposed.view_scale_ppm);
}
