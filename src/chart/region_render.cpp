// RenderRegionView and its helpers: where the view lies on the raster, the
// choice between drawing by rectangles and the view cache, the whole render.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include <wx/log.h>

#include "chart_raster.h"
#include "chart_rounding.h"
#include "chart_xtr1.h"
#include "pixel_cache.h"
#include "render_bands.h"
#include "scaled_render.h"

using chart_rounding::roundHalfAway;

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

  const ViewPlacement placed = placeView(VPoint);
  recordDrawnView(placed);
  const wxRect &source = placed.source;
  const wxRect dest(0, 0, VPoint.pix_width, VPoint.pix_height);
  const double f = placed.scale_factor;
  if (m_debug_trace)
    trace("%d RenderRegion  ScaleType:  %d   factor:  %g\n", s_render_count++, 1, f);

  if (std::fabs(m_last_view_ppm - VPoint.view_scale_ppm) > 1e-9 || m_last_dest_rect != dest)
    m_cache_valid = false;
  if (!m_pixel_cache || m_pixel_cache->width() != dest.width ||
      m_pixel_cache->height() != dest.height)
    m_pixel_cache.reset(new PixelCache(dest.width, dest.height, 24));
  const PixelCache::Drawing drawing(*m_pixel_cache);
  // Another view may have taken this one's memory since its last frame.
  if (!drawing.viewKept()) m_cache_valid = false;
  m_last_view_ppm = VPoint.view_scale_ppm;
  m_last_dest_rect = dest;

  if (m_cache_valid && Region == m_last_region && source == cache_rect) {
    trace("  Using Current PixelCache\n");
    return m_pixel_cache->GetBitmap();
  }
  m_last_region = Region;
  const int nRect = regionRectCount(Region);
  const double scaleX = double(source.width) / dest.width;
  const int cs1d = source.width / dest.width;
  const bool notDigital = scaleX <= 1 || std::fabs(scaleX - roundHalfAway(scaleX)) > 1e-4 ||
                          cs1d != roundHalfAway(scaleX);
  if ((f < 1 && !showsChartPixels(source, dest)) || (nRect > 4 && nRect < 20 && notDigital)) {
    trace("   RenderRegion by rect iterator   n_rect: %d\n", nRect);
    m_pixel_cache->BlackenUndrawn(runOnRenderThreads);
    for (wxRegionIterator it(Region); it; ++it) {
      // The host's rectangles are drawn only where they lie inside the view.
      const wxRect part = it.GetRect().Intersect(dest);
      if (!part.IsEmpty()) renderScaled(source, part, dest.width, f, SCALE_SUBSAMPLE);
    }
    cache_rect = source;
    m_cache_valid = false;
    return m_pixel_cache->GetBitmap();
  }
  trace("  Render Region By GVUC\n");
  GetViewUsingCache(source, dest, Region, SCALE_SMOOTH);
  return m_pixel_cache->GetBitmap();
}

namespace {

// Beyond this many rectangles a region is drawn as its bounding box: each
// rectangle drawn costs a hand-out to the render threads.
constexpr size_t kDrawnRectangles = 64;
// A region that fills this share of its bounding box, or more, is drawn as
// the box: one rectangle that a pan then moves, for a few pixels more.
constexpr int64_t kBoxFilledPercent = 75;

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

// A view rendered afresh for a region that covers less than half of it:
// only the region's rectangles are drawn (their bounding box when they are
// many or fill most of it), with the pixels a whole view has there, into a
// frame whose other pixels need not be kept. A box drawn is what the cache
// then holds, for the next frame to move; pieces leave it nothing.
bool ChartXTR1::renderAsked(const wxRect &source, const wxRect &dest, const wxRegion &region,
                            int scale_type) {
  std::vector<wxRect> parts;
  int64_t area = 0;
  for (wxRegionIterator it(region); it; ++it) {
    const wxRect part = it.GetRect().Intersect(dest);
    if (part.IsEmpty()) continue;
    parts.push_back(part);
    area += int64_t(part.width) * part.height;
  }
  if (2 * area >= int64_t(dest.width) * dest.height) return RenderFullView(source, dest, scale_type);
  const wxRect box = neededPart(region, dest);
  const int64_t boxArea = int64_t(box.width) * box.height;
  const bool asBox = !box.IsEmpty() && (100 * area >= kBoxFilledPercent * boxArea ||
                                        parts.size() > kDrawnRectangles);
  if (asBox) parts.assign(1, box);
  const double factor = double(source.width) / dest.width;
  const wxRect onChart = chartPart(source, dest, factor, m_size_x, m_size_y);
  m_pixel_cache->BlackenUndrawn(runOnRenderThreads);
  m_pixel_cache->forgetView(runOnRenderThreads);
  for (const wxRect &part : parts) {
    const wxRect drawn = part.Intersect(onChart);
    m_pixel_cache->blackenAround(part, drawn, runOnRenderThreads);
    if (!drawn.IsEmpty()) renderScaled(source, drawn, dest.width, factor, scale_type);
  }
  cache_rect = source;
  m_cache_valid = asBox;
  m_cache_part = asBox ? box : wxRect();
  return true;
}

bool ChartXTR1::RenderFullView(const wxRect &source, const wxRect &dest, int scale_type) {
  const double factor = double(source.width) / dest.width;
  const wxRect part = chartPart(source, dest, factor, m_size_x, m_size_y);
  m_pixel_cache->blackenOutside(part, runOnRenderThreads);
  if (!part.IsEmpty()) renderScaled(source, part, dest.width, factor, scale_type);
  m_pixel_cache->MarkDrawn();
  cache_rect = source;
  m_cache_valid = true;
  m_cache_part = dest;
  return true;
}
