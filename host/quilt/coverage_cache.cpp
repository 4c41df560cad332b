#include "coverage_cache.h"

#include <cmath>

#include "patch_region.h"
#include "view_frame.h"

namespace kavhost {
namespace {

// Closer to a whole pixel than this, a pan moves every crossing of a pixel
// centre alike: far less than the rounding of any position in the view.
constexpr double kWholePixel = 1e-6;
constexpr double kFarthestOffset = 1 << 20;
// Plans a chart may go unasked before its region is forgotten: a frame may
// plan twice, the second time with the under-zoomed charts.
constexpr unsigned long kPlansKept = 4;

}  // namespace

bool CoverageCache::movedByWholePixels(const PlugIn_ViewPort &vp, wxPoint &offset) const {
  if (!m_hasOrigin || vp.pix_width != m_origin.pix_width ||
      vp.pix_height != m_origin.pix_height || vp.view_scale_ppm != m_origin.view_scale_ppm ||
      vp.rotation != m_origin.rotation)
    return false;
  // The view's own Mercator moves as a whole with its centre: the new
  // centre's place in the origin's pixels is the offset of every point.
  double x, y;
  if (!ViewFrame(m_origin).toView(vp.clat, vp.clon, x, y)) return false;
  const double dx = x - vp.pix_width / 2.0, dy = y - vp.pix_height / 2.0;
  const double rx = std::round(dx), ry = std::round(dy);
  if (!(std::fabs(dx - rx) <= kWholePixel && std::fabs(dy - ry) <= kWholePixel) ||
      std::fabs(rx) > kFarthestOffset || std::fabs(ry) > kFarthestOffset)
    return false;
  offset = wxPoint(int(rx), int(ry));
  return true;
}

void CoverageCache::begin(const PlugIn_ViewPort &vp) {
  ++m_plan;
  if (!movedByWholePixels(vp, m_offset)) {
    m_kept.clear();
    m_origin = vp;
    m_hasOrigin = true;
    m_offset = wxPoint(0, 0);
  }
  for (auto it = m_kept.begin(); it != m_kept.end();)
    it = m_plan - it->second.used > kPlansKept ? m_kept.erase(it) : std::next(it);
}

wxRegion CoverageCache::coverage(const std::string &path, PlugInChartBase &chart) {
  const wxRect view(m_offset.x, m_offset.y, m_origin.pix_width, m_origin.pix_height);
  Kept &kept = m_kept[path];
  if (kept.chart != &chart || !(kept.whole || kept.within.Contains(view))) {
    // Half a view more on every side: the pans of the next frames find the
    // region already there, and a chart that small lies wholly within.
    const wxRect within(view.x - view.width / 2, view.y - view.height / 2, 2 * view.width,
                        2 * view.height);
    CoverageRegion worked = coverageWithin(chart, ViewFrame(m_origin), within);
    kept = {&chart, worked.region, within, worked.whole, 0};
  }
  kept.used = m_plan;
  wxRegion region = kept.region;
  // An empty region has nothing to move, and the toolkit refuses to.
  if (!region.IsEmpty()) region.Offset(-m_offset.x, -m_offset.y);
  return region;
}

}  // namespace kavhost
