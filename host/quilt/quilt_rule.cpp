#include "quilt_rule.h"

namespace kavhost {

namespace {

// One of 96 pixels per inch, with or without a screen.
constexpr double kCanvas = 96 / 0.0254;
// A relative margin: the limits are products of the same numbers.
constexpr double kSlack = 1e-9;
// The largest normal scale is four times the native one.
constexpr double kMaxOverNative = 4;
constexpr double kUnderzoomLimit = 32;

}  // namespace

ScaleRange normalScaleRange(PlugInChartBase &chart) {
  return {chart.GetNormalScaleMin(kCanvas, true), chart.GetNormalScaleMax(kCanvas, 0)};
}

PpmRange ppmRange(const ScaleRange &range) { return {kCanvas / range.max, kCanvas / range.min}; }

bool admitsScale(const ScaleRange &range, const PlugIn_ViewPort &vp) {
  if (!(vp.view_scale_ppm > 0)) return false;
  const double scale = kCanvas / vp.view_scale_ppm;
  return range.min * (1 - kSlack) <= scale && scale <= range.max * (1 + kSlack);
}

bool admitsScale(PlugInChartBase &chart, const PlugIn_ViewPort &vp) {
  return admitsScale(normalScaleRange(chart), vp);
}

bool underzoomDraws(const ScaleRange &range, const PlugIn_ViewPort &vp) {
  if (!(vp.view_scale_ppm > 0)) return false;
  const double scale = kCanvas / vp.view_scale_ppm;
  return scale > range.max * (1 + kSlack) &&
         scale <= range.max / kMaxOverNative * kUnderzoomLimit * (1 + kSlack);
}

DetailRank detailRank(const QuiltChart &chart) {
  return {chart.chart->GetNativeScale(), chart.chart->GetEditionDate(), &chart.path};
}

bool moreDetailed(const DetailRank &a, const DetailRank &b) {
  if (a.nativeScale != b.nativeScale) return a.nativeScale < b.nativeScale;
  if (a.edition.IsValid() && b.edition.IsValid() && a.edition != b.edition)
    return a.edition > b.edition;
  return *a.path < *b.path;
}

bool moreDetailed(const QuiltChart &a, const QuiltChart &b) {
  return moreDetailed(detailRank(a), detailRank(b));
}

}  // namespace kavhost
