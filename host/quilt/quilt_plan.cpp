#include "quilt_plan.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "bitmap_rows.h"
#include "patch_region.h"

namespace kavhost {
namespace {

// The patch's pixels of the chart's picture into the quilt's.
bool copyPatch(const wxBitmap &drawn, const wxRegion &region, BitmapRows &to) {
  wxBitmap shared(drawn);
  BitmapRows from(shared);
  if (!from.ok() || from.bytesPerPixel() != to.bytesPerPixel()) return false;
  const size_t bpp = size_t(to.bytesPerPixel());
  const wxRect within(wxPoint(0, 0), from.size());
  for (wxRegionIterator it(region); it; ++it) {
    const wxRect r = it.GetRect().Intersect(within).Intersect(wxRect(wxPoint(0, 0), to.size()));
    for (int y = r.y; y < r.y + r.height; ++y)
      std::memcpy(to.pixel(r.x, y), from.pixel(r.x, y), size_t(r.width) * bpp);
  }
  return true;
}

}  // namespace

std::vector<QuiltPatch> planQuilt(const std::vector<QuiltChart> &charts,
                                  const PlugIn_ViewPort &vp) {
  std::vector<size_t> order(charts.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&charts](size_t a, size_t b) { return moreDetailed(charts[a], charts[b]); });
  wxRegion open(0, 0, vp.pix_width, vp.pix_height);
  std::vector<QuiltPatch> patches;
  auto take = [&](size_t index, bool underzoom) {
    wxRegion patch = coverageInView(*charts[index].chart, vp);
    patch.Intersect(open);
    const long long pixels = regionPixels(patch);
    if (pixels == 0) return;
    open.Subtract(patch);
    patches.push_back({index, patch, pixels, underzoom});
  };
  for (size_t index : order) {
    if (open.IsEmpty()) return patches;
    if (admitsScale(*charts[index].chart, vp)) take(index, false);
  }
  // Where no chart of the view's scale draws, the least detailed chart
  // there is drawn under-zoomed rather than leaving the view blank.
  for (auto it = order.rbegin(); it != order.rend() && !open.IsEmpty(); ++it)
    if (underzoomDraws(normalScaleRange(*charts[*it].chart), vp)) take(*it, true);
  return patches;
}

bool drawQuilt(const std::vector<QuiltChart> &charts, const PlugIn_ViewPort &vp,
               const std::vector<QuiltPatch> &patches, const wxColour &background,
               wxBitmap &picture) {
  if (!picture.IsOk() || picture.GetWidth() != vp.pix_width ||
      picture.GetHeight() != vp.pix_height || picture.GetDepth() != 24)
    picture.Create(vp.pix_width, vp.pix_height, 24);
  BitmapRows to(picture);
  if (!to.ok()) return false;
  // The background only where no patch draws.
  wxRegion open(0, 0, vp.pix_width, vp.pix_height);
  for (const QuiltPatch &patch : patches) open.Subtract(patch.region);
  const int bpp = to.bytesPerPixel();
  std::vector<unsigned char> fill(size_t(bpp), 0xFF);
  fill[size_t(to.red())] = background.Red();
  fill[size_t(to.green())] = background.Green();
  fill[size_t(to.blue())] = background.Blue();
  for (wxRegionIterator it(open); it; ++it) {
    const wxRect r = it.GetRect();
    for (int y = r.y; y < r.y + r.height; ++y) {
      unsigned char *pixel = to.pixel(r.x, y);
      for (int x = 0; x < r.width; ++x, pixel += bpp) std::memcpy(pixel, fill.data(), size_t(bpp));
    }
  }
  for (const QuiltPatch &patch : patches) {
    // The chart may reuse its bitmap for the next chart's frame: its pixels
    // are taken before the next one draws.
    const wxBitmap &drawn = charts[patch.chart].chart->RenderRegionView(vp, patch.region);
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
