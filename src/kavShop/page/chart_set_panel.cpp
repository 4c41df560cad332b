/*
 * Draws one chart set as a clickable row that looks different when selected. Clicks are passed to
 * the page; setSelected changes the colour and minimum height, and the next paint picks the
 * matching drawing routine. Each paint asks the chart set for its status anew, so the text and
 * tool tip catch up with the model whenever the panel is repainted. Both layouts are derived from
 * the panel's current height.
 */
#include "chart_set_panel.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

#include "ocpn_plugin.h"
#include "shop_panel.h"
#include "text_lines.h"

namespace {

constexpr int kUnselectedRows = 5;
constexpr int kSelectedRows = 9;

wxColour hostColour(const char *name) {
  wxColour colour;
  GetGlobalColor(name, &colour);
  return colour;
}

wxFont dialogFont(wxWindow *window) {
  if (wxFont *font = GetOCPNScaledFont_PlugIn("Dialog")) return *font;
  return window->GetFont();
}

wxFont scaledFont(const wxFont &base, double points, bool bold = false) {
  wxFont font(base);
  font.SetFractionalPointSize(std::max(1.0, points));
  if (bold) font.SetWeight(wxFONTWEIGHT_BOLD);
  return font;
}

// Steps by the height of the font currently set in dc, so the caller must select the font first.
void drawLines(wxDC &dc, const wxArrayString &lines, int x, int y) {
  const int step = dc.GetCharHeight();
  for (const wxString &line : lines) {
    dc.DrawText(line, x, y);
    y += step;
  }
}

}  // namespace

// With a base of 10 the trials are 20, 16, 12.8, 10.24 and 8.192; if the name still needs three
// lines there, 6.5536 falls below the floor of 8 and is raised once to about 7.2, without
// measuring again. A name that already fits at 20 gets 12.5, the cap.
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

chartSetPanel::chartSetPanel(wxWindow *parent, shopPanel *page, const itemChartPtr &chart)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, chart->productSKU),
      m_chart(chart),
      m_page(page),
      m_panelColour(hostColour("DILG0")),
      m_unselectedHeight(kUnselectedRows * GetCharHeight()) {
  SetLabel(chart->productName);
  showStatus(m_chart->getStatusString());
  // wxAutoBufferedPaintDC in OnPaint requires this background style; OnPaint therefore clears the
  // whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(wxSize(-1, m_unselectedHeight));
  Bind(wxEVT_PAINT, &chartSetPanel::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &chartSetPanel::OnLeftDown, this);
}

void chartSetPanel::setSelected(bool selected) {
  m_selected = selected;
  m_panelColour = hostColour(selected ? "UIBCK" : "DILG0");
  // Sets only the minimum; the new height shows once the parent lays out its children again.
  SetMinSize(wxSize(-1, (selected ? kSelectedRows : kUnselectedRows) * GetCharHeight()));
  Refresh();
}

// Only asks the page: m_selected changes nowhere but in setSelected.
void chartSetPanel::OnLeftDown(wxMouseEvent &) {
  if (m_selected) {
    m_page->deselectChartPanel();
  } else {
    m_page->selectChartPanel(this);
  }
}

void chartSetPanel::showStatus(const wxString &status) {
  if (GetToolTipText() != status) SetToolTip(status);
}

void chartSetPanel::OnPaint(wxPaintEvent &) {
  m_page->thumbnailShown(m_chart);
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  const wxFont base = dialogFont(this);
  const wxString status = m_chart->getStatusString();
  showStatus(status);
  if (m_selected) {
    drawSelected(dc, base, status);
  } else {
    drawUnselected(dc, base, status);
  }
}

void chartSetPanel::drawSelected(wxDC &dc, const wxFont &baseFont, const wxString &status) {
  const wxSize size = GetSize();
  const int W = size.x, H = size.y, G = H / 10;
  dc.SetBrush(wxBrush(m_panelColour));
  dc.SetPen(wxPen(wxColour(206, 213, 214), 3));
  dc.DrawRoundedRectangle(0, 0, W - 1, H - 1, H / 10);

  dc.DrawBitmap(m_chart->getChartThumbnail((H - 2 * G) * 95 / 100), G + 3, G + 3);

  const int X = H * 12 / 10;
  const double points = baseFont.GetFractionalPointSize();
  dc.SetFont(scaledFont(baseFont, points * 4 / 3, true));
  dc.SetTextForeground(*wxBLACK);
  const wxArrayString lines = breakTextToLines(m_chart->productName, dc, W - X);
  const int top = H * 5 / 100;
  drawLines(dc, lines, X, top);
  // Leaves one blank line under the name: two lines of height 20 put the rule 60 below top.
  const int lineY = top + static_cast<int>(lines.size() + 1) * dc.GetCharHeight();
  dc.SetPen(wxPen(*wxBLACK, 1));
  dc.DrawLine(X, lineY, W - G, lineY);

  dc.SetFont(scaledFont(baseFont, points * 8 / 10));
  dc.DrawText(status, X, H - GetCharHeight() - 4);
}

void chartSetPanel::drawUnselected(wxDC &dc, const wxFont &baseFont, const wxString &status) {
  const wxSize size = GetSize();
  const int W = size.x, H = size.y, G = H / 10;
  dc.SetBrush(wxBrush(m_panelColour));
  dc.SetPen(wxPen(hostColour("UITX1"), 1));
  dc.DrawRectangle(G, G, W - 2 * G, H - 2 * G);

  const int T = (H - 2 * G) * 95 / 100;
  const wxBitmap &thumbnail = m_chart->getChartThumbnail(T);
  dc.DrawBitmap(thumbnail, G + 3, G + 3);
  const int thumbHeight = std::max(1, thumbnail.GetHeight());
  // The text starts at one and a half times the thumbnail's width at height T: with T = 95 and a
  // 200 by 100 bitmap, 190 becomes 285. The lower limit of 1 on thumbHeight prevents a division by
  // zero.
  const int X = T * thumbnail.GetWidth() / thumbHeight * 15 / 10;
  const int textWidth = W - X - G;

  const double points = baseFont.GetFractionalPointSize();
  const double namePoints = fitNameFontSize(points, [&](double size) {
    dc.SetFont(scaledFont(baseFont, size));
    return breakTextToLines(m_chart->productName, dc, textWidth).size();
  });
  // The trials above leave their last size set in dc, which the cap or floor may have changed, so
  // the final font is set before the name is broken again.
  dc.SetFont(scaledFont(baseFont, namePoints));
  dc.SetTextForeground(wxColour(28, 28, 28));
  drawLines(dc, breakTextToLines(m_chart->productName, dc, textWidth), X, H * 15 / 100);

  dc.SetFont(scaledFont(baseFont, points * 8 / 10));
  dc.DrawText(status, X, H - G - GetCharHeight() - 2);
}
