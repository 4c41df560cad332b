#include "quilt_rule.h"

namespace kavhost {

bool admitsScale(PlugInChartBase &chart, const PlugIn_ViewPort &vp) {
  if (!(vp.view_scale_ppm > 0)) return false;
  // Both sides scale with the display's pixels per metre, so any display
  // gives the same answer: one of 96 pixels per inch, with or without a screen.
  constexpr double canvas = 96 / 0.0254;
  const double scale = canvas / vp.view_scale_ppm;
  // A relative margin: the limits are products of the same numbers.
  constexpr double kSlack = 1e-9;
  return chart.GetNormalScaleMin(canvas, true) * (1 - kSlack) <= scale &&
         scale <= chart.GetNormalScaleMax(canvas, vp.pix_width) * (1 + kSlack);
}

bool moreDetailed(const QuiltChart &a, const QuiltChart &b) {
  const int sa = a.chart->GetNativeScale(), sb = b.chart->GetNativeScale();
  if (sa != sb) return sa < sb;
  const wxDateTime ea = a.chart->GetEditionDate(), eb = b.chart->GetEditionDate();
  if (ea.IsValid() && eb.IsValid() && ea != eb) return ea > eb;
  return a.path < b.path;
}

}  // namespace kavhost
