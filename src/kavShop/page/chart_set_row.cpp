/*
 * Paints one row of the chart-set list. drawChartSetRow fills the background, reads the status
 * text once and passes it to drawSelected or drawUnselected, which place the thumbnail, name and
 * status by fractions of the row height. For an unselected row the name's size is found by
 * wrapping the text at trial sizes through fitNameFontSize.
 */
#include "chart_set_row.h"

#include <algorithm>

#include "ocpn_plugin.h"
#include "text_lines.h"

namespace {

wxColour hostColour(const char *name) {
  wxColour colour;
  GetGlobalColor(name, &colour);
  return colour;
}

wxFont scaledFont(const wxFont &base, double points, bool bold = false) {
  wxFont font(base);
  font.SetFractionalPointSize(std::max(1.0, points));
  if (bold) font.SetWeight(wxFONTWEIGHT_BOLD);
  return font;
}

void drawLines(wxDC &dc, const wxArrayString &lines, int x, int y) {
  // The step comes from the font now set in the DC, so set the font before calling.
  const int step = dc.GetCharHeight();
  for (const wxString &line : lines) {
    dc.DrawText(line, x, y);
    y += step;
  }
}

void drawSelected(wxDC &dc, const wxSize &size, itemChart &chart, const wxFont &baseFont,
                  const wxString &status, int charHeight) {
  const int W = size.x, H = size.y, G = H / 10;
  dc.SetBrush(wxBrush(hostColour("UIBCK")));
  dc.SetPen(wxPen(wxColour(206, 213, 214), 3));
  dc.DrawRoundedRectangle(0, 0, W - 1, H - 1, H / 10);

  // For H = 144, G is 14 and the thumbnail (144 - 28) * 95 / 100 = 110 high; the text starts at X
  // = 172.
  dc.DrawBitmap(chart.getChartThumbnail((H - 2 * G) * 95 / 100), G + 3, G + 3);

  const int X = H * 12 / 10;
  const double points = baseFont.GetFractionalPointSize();
  dc.SetFont(scaledFont(baseFont, points * 4 / 3, true));
  dc.SetTextForeground(*wxBLACK);
  const wxArrayString lines = breakTextToLines(chart.productName, dc, W - X);
  const int top = H * 5 / 100;
  drawLines(dc, lines, X, top);
  // Leaves one empty text line between name and rule: two name lines put it three line heights
  // below `top`. The name's font must still be set.
  const int lineY = top + static_cast<int>(lines.size() + 1) * dc.GetCharHeight();
  dc.SetPen(wxPen(*wxBLACK, 1));
  dc.DrawLine(X, lineY, W - G, lineY);

  dc.SetFont(scaledFont(baseFont, points * 8 / 10));
  dc.DrawText(status, X, H - charHeight - 4);
}

void drawUnselected(wxDC &dc, const wxSize &size, itemChart &chart,
                    const wxFont &baseFont, const wxString &status, int charHeight) {
  const int W = size.x, H = size.y, G = H / 10;
  dc.SetBrush(wxBrush(hostColour("DILG0")));
  dc.SetPen(wxPen(hostColour("UITX1"), 1));
  dc.DrawRectangle(G, G, W - 2 * G, H - 2 * G);

  const int T = (H - 2 * G) * 95 / 100;
  const wxBitmap &thumbnail = chart.getChartThumbnail(T);
  dc.DrawBitmap(thumbnail, G + 3, G + 3);
  // Keeps the division below from dividing by zero.
  const int thumbHeight = std::max(1, thumbnail.GetHeight());
  // The text starts at one and a half times the thumbnail's width at height T: with T = 60, a 60 x
  // 60 image gives 90 and a 120 x 60 one 180.
  const int X = T * thumbnail.GetWidth() / thumbHeight * 15 / 10;
  const int textWidth = W - X - G;

  const double points = baseFont.GetFractionalPointSize();
  const double namePoints = fitNameFontSize(points, [&](double size) {
    dc.SetFont(scaledFont(baseFont, size));
    return breakTextToLines(chart.productName, dc, textWidth).size();
  });
  // The trials leave the DC at the last size tried, which need not be the size returned, so the
  // font is set again before wrapping and drawing.
  dc.SetFont(scaledFont(baseFont, namePoints));
  dc.SetTextForeground(wxColour(28, 28, 28));
  drawLines(dc, breakTextToLines(chart.productName, dc, textWidth), X, H * 15 / 100);

  dc.SetFont(scaledFont(baseFont, points * 8 / 10));
  dc.DrawText(status, X, H - G - charHeight - 2);
}

}  // namespace

// With a base of 10 the tries are 20, 16, 12.8, 10.24 and 8.192. If the last still needs three
// lines, the next size, 6.55, is under the floor of 8, so it is raised to 7.21 and the search
// ends. A name that fits at 20 is capped at 12.5.
double fitNameFontSize(double basePoints, const std::function<size_t(double)> &lineCount) {
  double size = 2 * basePoints;
  while (lineCount(size) >= 3) {
    size *= 0.8;
    if (size < 0.8 * basePoints) {
      size *= 1.1;
      break;
    }
  }
  return std::min(size, 1.25 * basePoints);
}

void drawChartSetRow(wxDC &dc, const wxSize &size, itemChart &chart, bool selected,
                     const wxFont &baseFont, const wxColour &background, int charHeight) {
  dc.SetBackground(wxBrush(background));
  // Fills the whole area first, as neither layout covers it: the selected one has round corners
  // and the unselected one a margin.
  dc.Clear();
  const wxString status = chart.getStatusString();
  if (selected) {
    drawSelected(dc, size, chart, baseFont, status, charHeight);
  } else {
    drawUnselected(dc, size, chart, baseFont, status, charHeight);
  }
}
