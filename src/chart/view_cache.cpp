// GetViewUsingCache: a view panned by whole pixels at an integer
// downsampling factor, or by whole chart pixels at one chart pixel per view
// pixel or a magnification by a power of two, copies the cached pixels it
// needs once, moved, and renders only what they leave out; anything else is
// rendered as asked.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "chart_rounding.h"
#include "chart_xtr1.h"
#include "pixel_cache.h"
#include "render_bands.h"
#include "scaled_render.h"

using chart_rounding::roundHalfAway;
using chart_rounding::truncToInt;

namespace {

// The parts of `from` outside `kept`: above, below, left and right of it.
std::vector<wxRect> missingFrom(const wxRect &from, const wxRect &kept) {
  if (from.IsEmpty()) return {};
  const wxRect k = kept.Intersect(from);
  if (k.IsEmpty()) return {from};
  std::vector<wxRect> parts;
  for (const wxRect &r :
       {wxRect(from.x, from.y, from.width, k.y - from.y),
        wxRect(from.x, k.GetBottom() + 1, from.width, from.GetBottom() - k.GetBottom()),
        wxRect(from.x, k.y, k.x - from.x, k.height),
        wxRect(k.GetRight() + 1, k.y, from.GetRight() - k.GetRight(), k.height)})
    if (!r.IsEmpty()) parts.push_back(r);
  return parts;
}

}  // namespace

// At exactly one chart pixel per view pixel each view pixel is the chart
// pixel under it, so a pan by whole pixels is a scroll of the cached pixels:
// the moved pixels are those a whole render gives. So too where a chart
// pixel is 2, 4, 8... view pixels: view pixel j shows chart pixel j x r
// truncated, exact in binary, so a pan by whole chart pixels moves every
// view pixel by whole view pixels, as long as no view pixel lies beyond the
// source's last chart pixel (the magnifier clamps those).
bool ChartXTR1::showsChartPixels(const wxRect &S, const wxRect &D) const {
  const double r = m_piraster_scale_factor;
  if (r == 1.0) return S.width == D.width && S.height == D.height;
  int exponent = 0;
  if (!(r > 0 && r < 1) || std::frexp(r, &exponent) != 0.5) return false;
  return truncToInt((D.width - 1) * r) < S.width && truncToInt((D.height - 1) * r) < S.height;
}

// The view pixels a call must leave drawn: its region's box, within the view.
wxRect ChartXTR1::neededPart(const wxRegion &region, const wxRect &dest) {
  return region.GetBox().Intersect(dest);
}

bool ChartXTR1::GetViewUsingCache(const wxRect &source, const wxRect &dest,
                                  const wxRegion &region, int scale_type) {
  const wxRect &S = source;
  const wxRect &D = dest;
  const wxRect need = neededPart(region, D);
  trace(" source:  %d %d\n", S.x, S.y);
  trace(" cache:   %d %d\n", cache_rect.x, cache_rect.y);
  if (S == cache_rect && m_cache_valid && m_cache_part.Contains(need)) {
    trace("    GVUC: Cache is good, nothing to do\n");
    return false;
  }
  const double scaleX = double(S.width) / D.width;
  trace("GVUC: scale_x: %g\n", scaleX);
  if (scaleX > m_max_smooth_factor) scale_type = SCALE_SUBSAMPLE;

  const int cs1d = S.width / D.width;
  const bool magnified = !(scaleX > 1);
  const char *miss = nullptr;
  if (magnified && !showsChartPixels(S, D))
    miss = "    MISS<<<>>>GVUC:  Overzoom\n";
  else if (!magnified && std::fabs(scaleX - roundHalfAway(scaleX)) > 1e-4)
    miss = "   MISS<<<>>>GVUC: Not digital scale test 1\n";
  else if (!m_cache_valid)
    miss = "    MISS<<<>>>GVUC:  Cache NOk\n";
  else if (!magnified && cs1d != roundHalfAway(scaleX))
    miss = "   MISS<<<>>>GVUC: Not digital scale test 2\n";
  else if (!magnified && std::abs(S.x - cache_rect.x) % cs1d != 0) {
    trace("   source.x: %d  cache_rect.x: %d  cs1d: %d\n", S.x, cache_rect.x, cs1d);
    miss = "   MISS<<<>>>GVUC: x mismatch\n";
  } else if (!magnified && std::abs(S.y - cache_rect.y) % cs1d != 0)
    miss = "   MISS<<<>>>GVUC: y mismatch\n";
  else if (m_pixel_cache->width() != D.width || m_pixel_cache->height() != D.height)
    miss = "   MISS<<<>>>GVUC: dest size mismatch\n";
  if (miss) {
    trace("%s", miss);
    return renderAsked(S, D, region, scale_type);
  }

  const int wp = m_pixel_cache->width();
  // Chart pixels per view pixel, as the cached pixels were drawn.
  const double step = magnified ? m_piraster_scale_factor : scaleX;
  const int ys = (S.y + S.height) - (cache_rect.y + cache_rect.height);
  const int dy = truncToInt(ys / step);
  const int xs = (S.x + S.width) - (cache_rect.x + cache_rect.width);
  const int dx = truncToInt(xs / step);
  // The cached pixels the view still shows, where it needs them.
  wxRect kept = m_cache_part;
  kept.Offset(-dx, -dy);
  kept = kept.Intersect(need);
  if (kept.IsEmpty()) return renderAsked(S, D, region, scale_type);

  trace("    GVUC Using raster data cache\n");
  // Strips drawn over a frame that did not move would show the wrong places.
  if ((dx != 0 || dy != 0) && !m_pixel_cache->scroll(dx, dy, kept, runOnRenderThreads))
    return renderAsked(S, D, region, scale_type);
  // The factor a whole render draws with.
  const double factor = magnified ? scaleX : cs1d;
  for (const wxRect &part : missingFrom(need, kept)) renderScaled(S, part, wp, factor, scale_type);
  cache_rect = S;
  m_cache_part = need;
  return true;
}
