#include "viewer_frame.h"

#include <algorithm>
#include <cstdio>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

namespace kavhost {
namespace {

// View pixels per chart pixel beyond which a view counts as overzoomed, the
// limit of the chart's normal scales without overzoom.
constexpr double kOverzoom = 2;

// Three figures whatever the size: a frame from the view cache can take
// well under a tenth of a millisecond.
std::string frameText(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, ms >= 100 ? "%.0f ms" : "%.3g ms", ms);
  return text;
}

// The charts the quilt draws, the one at the view's centre first, each with
// its native scale: "KAVEL HARBOUR 1:15000, KAVEL APPROACHES 1:50000".
// The widest texts of the fields beside the charts' names, so that those
// fields keep their width as the pointer moves.
const char *const kWidestTexts[ViewerFrame::kStatusFields] = {
    "88\u00b088.888\u2032N 188\u00b088.888\u2032W", "1:8888888", "Night", "", "888 ms"};
// A field's text starts this far in from either side of it.
constexpr int kFieldTextMargin = 2;

std::string quiltText(const ChartView &view) {
  std::string text;
  for (const QuiltPatch &patch : view.patches()) {
    const ChartFacts &chart = view.factsOf(patch.chart);
    text += (text.empty() ? "" : ", ") + chart.name + " 1:" + std::to_string(chart.nativeScale);
  }
  return text;
}

}  // namespace

std::string schemeName(int scheme) {
  static const char *const kNames[] = {"RGB", "Day", "Dusk", "Night"};
  return scheme >= 0 && scheme < 4 ? kNames[scheme] : "scheme " + std::to_string(scheme);
}

ViewerFrame::ViewerFrame(const std::vector<ChartView *> &views, wxSize canvasSize)
    : wxFrame(nullptr, wxID_ANY, "kavhost view") {
  CreateStatusBar(kStatusFields);
  auto *sizer = new wxBoxSizer(wxHORIZONTAL);
  for (ChartView *view : views) {
    auto *canvas = new ViewerCanvas(this, *view, canvasSize);
    // The chart area has at least the asked size; the window may grow.
    canvas->SetMinSize(canvasSize);
    sizer->Add(canvas, 1, wxEXPAND);
    const size_t index = m_canvases.size();
    canvas->onChange([this, index] {
      if (index == m_active) updateStatus();
    });
    // The canvas a person works in (it has the keys) is the one the status
    // bar tells of.
    canvas->Bind(wxEVT_SET_FOCUS, [this, index](wxFocusEvent &event) {
      m_active = index;
      updateStatus();
      event.Skip();
    });
    m_canvases.push_back(canvas);
  }
  SetSizerAndFit(sizer);
  updateStatus();
}

bool ViewerFrame::painted() const {
  for (const ViewerCanvas *canvas : m_canvases)
    if (!canvas->painted()) return false;
  return true;
}

bool ViewerFrame::activate(size_t canvas) {
  if (canvas >= m_canvases.size()) return false;
  m_active = canvas;
  m_canvases[canvas]->SetFocus();
  updateStatus();
  return true;
}

std::array<std::string, ViewerFrame::kStatusFields> ViewerFrame::statusTexts() const {
  std::array<std::string, kStatusFields> texts;
  const ChartView &shown = view();
  const ViewerCanvas *on = canvas();
  PlugInChartBase *chart = shown.chart();
  if (!chart) return texts;
  double lat, lon;
  if (on->pointerInside() && shown.viewToLatLon(on->pointer().x, on->pointer().y, lat, lon))
    texts[0] = formatPosition(lat, lon, on->positionStyle());
  char text[64];
  std::snprintf(text, sizeof text, "1:%.0f", shown.scaleDenominator());
  texts[1] = text;
  // Beyond twice the chart's resolution its pixels are only made larger.
  const double zoom = shown.zoomFactor();
  if (zoom > kOverzoom * (1 + 1e-9)) {
    std::snprintf(text, sizeof text, " overzoom \u00d7%.3g", zoom);
    texts[1] += text;
  }
  if (shown.underzoom()) texts[1] += " underzoom";
  texts[2] = schemeName(shown.scheme());
  if (shown.quilt()) {
    texts[3] = quiltText(shown);
  } else {
    texts[3] = std::string(chart->GetName().utf8_str()) + " (" + std::to_string(shown.index() + 1) +
               "/" + std::to_string(shown.count()) + ")";
  }
  // Charts that did not open stay named, with the reason on standard error.
  if (!shown.failures().empty()) {
    std::string names;
    for (const std::string &failure : shown.failures())
      names += (names.empty() ? "" : ", ") + failure.substr(0, failure.find(": "));
    texts[3] += " \u2013 not opened: " + names;
  }
  if (!shown.note().empty()) texts[3] += " \u2013 " + shown.note();
  if (on->painted()) texts[4] = frameText(shown.frameMilliseconds());
  return texts;
}

std::array<std::string, ViewerFrame::kStatusFields> ViewerFrame::shownStatus() const {
  std::array<std::string, kStatusFields> texts;
  for (int i = 0; i < kStatusFields; ++i)
    texts[size_t(i)] = std::string(GetStatusBar()->GetStatusText(i).utf8_str());
  return texts;
}

int ViewerFrame::statusTextWidth(const std::string &text) const {
  return GetStatusBar()->GetTextExtent(wxString::FromUTF8(text)).x + 2 * kFieldTextMargin;
}

// Every field as wide as its text needs; the charts' names, the longest
// text, take all the rest, rather than a share that cuts them.
void ViewerFrame::layoutStatus(const std::array<std::string, kStatusFields> &texts) {
  wxStatusBar *bar = GetStatusBar();
  // A field's box lies inside its share by the bar's border on each side;
  // the last one shares its room with the size grip, as wide as the bar is high.
  const int border = 2 * bar->GetBorderX() + 2;
  int widths[kStatusFields];
  for (int i = 0; i < kStatusFields; ++i)
    widths[i] =
        std::max(statusTextWidth(kWidestTexts[i]), statusTextWidth(texts[size_t(i)])) + border;
  if (bar->HasFlag(wxSTB_SIZEGRIP)) widths[kStatusFields - 1] += bar->GetSize().y;
  widths[3] = -1;
  bar->SetStatusWidths(kStatusFields, widths);
}

void ViewerFrame::updateStatus() {
  const std::array<std::string, kStatusFields> texts = statusTexts();
  wxStatusBar *bar = GetStatusBar();
  // The status bar in the scheme's colours, as the chart area is. The
  // toolkit draws its size grip in the desktop's light colours, so the
  // dimmed schemes go without it (the window's border still resizes it).
  const OverlayColours colours = canvas()->colours();
  bar->SetBackgroundColour(canvas()->background());
  bar->SetForegroundColour(colours.ink);
  const bool dimmed = view().scheme() >= 2;
  const long style = bar->GetWindowStyleFlag();
  const long wanted = dimmed ? style & ~long(wxSTB_SIZEGRIP) : style | wxSTB_SIZEGRIP;
  if (wanted != style) {
    bar->SetWindowStyleFlag(wanted);
    bar->Refresh();
  }
  layoutStatus(texts);
  for (int i = 0; i < kStatusFields; ++i) SetStatusText(wxString::FromUTF8(texts[size_t(i)]), i);
  SetTitle("kavhost view - " + wxString::FromUTF8(view().path()));
}

std::vector<int> ViewerFrame::cutStatusFields() const {
  std::vector<int> cut;
  wxStatusBar *bar = GetStatusBar();
  for (int i = 0; i < kStatusFields; ++i) {
    wxRect field;
    if (!bar->GetFieldRect(i, field)) continue;
    if (i == kStatusFields - 1 && bar->HasFlag(wxSTB_SIZEGRIP)) field.width -= bar->GetSize().y;
    if (statusTextWidth(std::string(bar->GetStatusText(i).utf8_str())) > field.width)
      cut.push_back(i);
  }
  return cut;
}

wxImage ViewerFrame::captureStatusBar() const {
  wxStatusBar *bar = GetStatusBar();
  // What the last change asked to be drawn, drawn now.
  bar->Update();
  const wxSize size = bar->GetClientSize();
  wxBitmap shot(size.x, size.y, 24);
  {
    wxMemoryDC memory(shot);
    wxClientDC window(bar);
    memory.Blit(0, 0, size.x, size.y, &window, 0, 0);
  }
  return shot.ConvertToImage();
}

}  // namespace kavhost
