/*
 * Plans and paints a view made of several charts. The plan hands out the view's pixels from the
 * most detailed chart down, so patches never overlap; the drawing fills what is left with the
 * background and copies each chart's patch straight into the picture's memory. Patches name charts
 * by index, so planning and drawing need the same list in the same order.
 */
#include "quilt_plan.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include <wx/rawbmp.h>

#include "patch_region.h"

namespace kavhost {
namespace {

// The pixels of a 24-bit bitmap in place, row by row; no copy of the picture.
class BitmapRows {
 public:
  explicit BitmapRows(wxBitmap &bitmap) : m_data(bitmap) {
    if (m_data) m_base = static_cast<unsigned char *>(wxNativePixelData::Iterator(m_data).m_ptr);
  }
  bool ok() const { return m_base != nullptr; }
  // Signed arithmetic, since a row stride can include padding and can be negative on some
  // platforms.
  unsigned char *row(int y) { return m_base + ptrdiff_t(y) * m_data.GetRowStride(); }
  wxSize size() const { return m_data.GetSize(); }

 private:
  wxNativePixelData m_data;
  unsigned char *m_base = nullptr;
};

// The patch's pixels of the chart's picture into the quilt's.
bool copyPatch(const wxBitmap &drawn, const wxRegion &region, BitmapRows &to) {
  // Copying a wxBitmap shares its pixels; the copy only provides the non-const object BitmapRows
  // takes.
  wxBitmap shared(drawn);
  BitmapRows from(shared);
  if (!from.ok()) return false;
  const wxRect within(wxPoint(0, 0), from.size());
  for (wxRegionIterator it(region); it; ++it) {
    // Cut to both bitmaps, so that a chart's smaller picture is not read past its end.
    const wxRect r = it.GetRect().Intersect(within).Intersect(wxRect(wxPoint(0, 0), to.size()));
    for (int y = r.y; y < r.y + r.height; ++y)
      std::memcpy(to.row(y) + size_t(r.x) * 3, from.row(y) + size_t(r.x) * 3, size_t(r.width) * 3);
  }
  return true;
}

}  // namespace

std::vector<QuiltPatch> planQuilt(const std::vector<QuiltChart> &charts,
                                  const PlugIn_ViewPort &vp) {
  std::vector<size_t> order(charts.size());
  std::iota(order.begin(), order.end(), 0);
  // Indexes are sorted, not charts, so that each patch can refer to the caller's list.
  std::sort(order.begin(), order.end(),
            [&charts](size_t a, size_t b) { return moreDetailed(charts[a], charts[b]); });
  wxRegion open(0, 0, vp.pix_width, vp.pix_height);
  std::vector<QuiltPatch> patches;
  for (size_t index : order) {
    if (open.IsEmpty()) break;
    PlugInChartBase &chart = *charts[index].chart;
    if (!admitsScale(chart, vp)) continue;
    wxRegion patch = coverageInView(chart, vp);
    // In a view of 100 by 100, a first chart over 60 full columns gets 6000 pixels, and a second
    // one over the whole view gets the other 4000.
    patch.Intersect(open);
    const long long pixels = regionPixels(patch);
    if (pixels == 0) continue;
    open.Subtract(patch);
    patches.push_back({index, patch, pixels});
  }
  return patches;
}

bool drawQuilt(const std::vector<QuiltChart> &charts, const PlugIn_ViewPort &vp,
               const std::vector<QuiltPatch> &patches, const wxColour &background,
               wxBitmap &picture) {
  // A picture that already fits is reused. The depth must be 24, as the copying counts three bytes
  // to a pixel.
  if (!picture.IsOk() || picture.GetWidth() != vp.pix_width ||
      picture.GetHeight() != vp.pix_height || picture.GetDepth() != 24)
    picture.Create(vp.pix_width, vp.pix_height, 24);
  BitmapRows to(picture);
  if (!to.ok()) return false;
  // The background only where no patch draws.
  wxRegion open(0, 0, vp.pix_width, vp.pix_height);
  for (const QuiltPatch &patch : patches) open.Subtract(patch.region);
  const unsigned char rgb[3] = {background.Red(), background.Green(), background.Blue()};
  for (wxRegionIterator it(open); it; ++it) {
    const wxRect r = it.GetRect();
    for (int y = r.y; y < r.y + r.height; ++y) {
      unsigned char *pixel = to.row(y) + size_t(r.x) * 3;
      for (int x = 0; x < r.width; ++x, pixel += 3) std::memcpy(pixel, rgb, 3);
    }
  }
  for (const QuiltPatch &patch : patches) {
    // The chart may reuse its bitmap for the next chart's frame: its pixels
    // are taken before the next one draws.
    const wxBitmap &drawn = charts[patch.chart].chart->RenderRegionView(vp, patch.region);
    // On failure the picture keeps the background and the patches copied so far.
    if (!drawn.IsOk() || !copyPatch(drawn, patch.region, to)) return false;
  }
  return true;
}

int chartAt(const std::vector<QuiltPatch> &patches, int x, int y) {
  for (const QuiltPatch &patch : patches)
    if (patch.region.Contains(x, y) == wxInRegion) return int(patch.chart);
  return -1;
}

}  // namespace kavhost
