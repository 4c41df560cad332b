#include "quilt_plan.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "patch_region.h"

namespace kavhost {
namespace {

// The patch's pixels of the chart's picture into the quilt's.
void copyPatch(const wxImage &from, const wxRegion &region, wxImage &to) {
  const int width = to.GetWidth();
  const unsigned char *source = from.GetData();
  unsigned char *target = to.GetData();
  for (wxRegionIterator it(region); it; ++it) {
    const wxRect r = it.GetRect().Intersect(wxRect(0, 0, from.GetWidth(), from.GetHeight()));
    for (int y = r.y; y < r.y + r.height; ++y) {
      const size_t at = (size_t(y) * width + r.x) * 3;
      std::memcpy(target + at, source + (size_t(y) * from.GetWidth() + r.x) * 3,
                  size_t(r.width) * 3);
    }
  }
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
  for (size_t index : order) {
    if (open.IsEmpty()) break;
    PlugInChartBase &chart = *charts[index].chart;
    if (!admitsScale(chart, vp)) continue;
    wxRegion patch = coverageInView(chart, vp);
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
               wxImage &picture) {
  if (!picture.IsOk() || picture.GetWidth() != vp.pix_width || picture.GetHeight() != vp.pix_height)
    picture.Create(vp.pix_width, vp.pix_height, false);
  picture.SetRGB(wxRect(0, 0, vp.pix_width, vp.pix_height), background.Red(), background.Green(),
                 background.Blue());
  for (const QuiltPatch &patch : patches) {
    // The chart may reuse its bitmap for the next chart's frame: its pixels
    // are taken before the next one draws.
    const wxBitmap &drawn = charts[patch.chart].chart->RenderRegionView(vp, patch.region);
    if (!drawn.IsOk()) return false;
    copyPatch(drawn.ConvertToImage(), patch.region, picture);
  }
  return true;
}

int chartAt(const std::vector<QuiltPatch> &patches, int x, int y) {
  for (const QuiltPatch &patch : patches)
    if (patch.region.Contains(x, y) == wxInRegion) return int(patch.chart);
  return -1;
}

}  // namespace kavhost
