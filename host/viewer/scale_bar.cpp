/*
 * Runs as a chain: chooseScaleBar turns the ground size of a pixel into a round distance,
 * layoutScaleBar places it around the measured label, and drawScaleBar paints that layout. An
 * unusable scale gives a bar of 0 pixels, that gives an empty box, and an empty box draws nothing,
 * so the results can be passed along unchecked.
 */
#include "scale_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavhost {
namespace {

constexpr double kNauticalMile = 1852.0;
constexpr int kPadding = 4;
constexpr int kBarHeight = 4;

// The largest 1, 2 or 5 times a power of ten that is at most `limit`.
double roundDown(double limit) {
  const double decade = std::pow(10.0, std::floor(std::log10(limit)));
  // For a limit of 740 the decade is 100 and 5 * 100 fits, giving 500. The small tolerance keeps a
  // limit that rounding left just under a round number.
  for (double step : {5.0, 2.0, 1.0})
    if (step * decade <= limit * (1 + 1e-12)) return step * decade;
  return decade;
}

std::string distanceLabel(double value, const char *unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%g %s", value, unit);
  return text;
}

}  // namespace

ScaleBar chooseScaleBar(double metresPerPixel, int maxPixels) {
  ScaleBar bar;
  // Written as a negation so that NaN is rejected too.
  if (!(metresPerPixel > 0) || !std::isfinite(metresPerPixel) || maxPixels < 1) return bar;
  const double longest = metresPerPixel * maxPixels;
  if (longest >= kNauticalMile) {
    const double miles = roundDown(longest / kNauticalMile);
    bar.metres = miles * kNauticalMile;
    bar.label = distanceLabel(miles, "NM");
  } else {
    bar.metres = roundDown(longest);
    bar.label = distanceLabel(bar.metres, "m");
  }
  // At 3 m a pixel and 200 pixels, 600 m rounds down to 500 m, a bar of 167 pixels.
  bar.pixels = int(std::lround(bar.metres / metresPerPixel));
  return bar;
}

ScaleBarLayout layoutScaleBar(wxDC &dc, const ScaleBar &bar, wxPoint corner) {
  ScaleBarLayout layout;
  if (bar.pixels < 1) return layout;
  // Measured in the font dc has now; drawing needs the same font for the label to fit.
  const wxSize text = dc.GetTextExtent(wxString::FromUTF8(bar.label));
  const int height = text.y + kBarHeight + 3 * kPadding;
  layout.box =
      wxRect(corner.x, corner.y - height, std::max(bar.pixels, text.x) + 2 * kPadding, height);
  layout.bar =
      wxRect(corner.x + kPadding, corner.y - kPadding - kBarHeight, bar.pixels, kBarHeight);
  return layout;
}

void drawScaleBar(wxDC &dc, const ScaleBar &bar, const ScaleBarLayout &layout,
                  const OverlayColours &colours) {
  if (layout.box.IsEmpty()) return;
  dc.SetPen(wxPen(colours.boxEdge));
  dc.SetBrush(wxBrush(colours.box));
  dc.DrawRectangle(layout.box);
  dc.SetTextForeground(colours.ink);
  dc.DrawText(wxString::FromUTF8(bar.label), layout.box.x + kPadding, layout.box.y + kPadding);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colours.ink));
  dc.DrawRectangle(layout.bar);
}

}  // namespace kavhost
