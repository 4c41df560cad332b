#include "quilt_plan.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "bitmap_rows.h"
#include "patch_placement.h"
#include "patch_region.h"
#include "view_frame.h"

namespace kavhost {

std::vector<QuiltPatch> planQuilt(const std::vector<QuiltChart> &charts, const PlugIn_ViewPort &vp,
                                  CoverageCache *kept) {
  std::vector<DetailRank> ranks;
  for (const QuiltChart &chart : charts) ranks.push_back(detailRank(chart));
  std::vector<size_t> order(charts.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&ranks](size_t a, size_t b) { return moreDetailed(ranks[a], ranks[b]); });
  const ViewFrame frame(vp);
  if (kept) kept->begin(vp);
  wxRegion open(0, 0, vp.pix_width, vp.pix_height);
  std::vector<QuiltPatch> patches;
  auto take = [&](size_t index, bool underzoom) {
    const QuiltChart &chart = charts[index];
    wxRegion patch = kept ? kept->coverage(chart.path, *chart.chart)
                          : coverageInView(*chart.chart, frame, vp.pix_width, vp.pix_height);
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
               wxBitmap &picture, QuiltCanvas canvas) {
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
  // One row of the colour, copied into every row: a copy of a few bytes per
  // pixel cost milliseconds over an empty view.
  std::vector<unsigned char> row(size_t(vp.pix_width) * size_t(bpp));
  for (size_t at = 0; at < row.size(); at += size_t(bpp))
    std::memcpy(row.data() + at, fill.data(), size_t(bpp));
  for (wxRegionIterator it(open); it; ++it) {
    const wxRect r = it.GetRect().Intersect(wxRect(0, 0, vp.pix_width, vp.pix_height));
    for (int y = r.y; y < r.y + r.height; ++y)
      std::memcpy(to.pixel(r.x, y), row.data(), size_t(r.width) * size_t(bpp));
  }
  const ViewFrame frame(vp);
  for (const QuiltPatch &patch : patches) {
    // The chart may reuse its bitmap for the next chart's frame: its pixels
    // are taken before the next one draws.
    PlugInChartBase &chart = *charts[patch.chart].chart;
    const std::string &path = charts[patch.chart].path;
    const ChartOwnView *last = canvas.views ? canvas.views->find(canvas.canvas, path) : nullptr;
    ChartOwnView drawn;
    if (!drawPatch(chart, vp, frame, patch.region, last, drawn, to, canvas.threads)) return false;
    if (canvas.views) canvas.views->keep(canvas.canvas, path, drawn);
  }
  return true;
}

int chartAt(const std::vector<QuiltPatch> &patches, int x, int y) {
  for (const QuiltPatch &patch : patches)
    if (patch.region.Contains(x, y) == wxInRegion) return int(patch.chart);
  return -1;
}

}  // namespace kavhost
