#include "viewer_frame.h"

#include <cstdio>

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
  const int widths[kStatusFields] = {-4, -2, -1, -4, -2};
  GetStatusBar()->SetStatusWidths(kStatusFields, widths);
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

void ViewerFrame::updateStatus() {
  const std::array<std::string, kStatusFields> texts = statusTexts();
  // The status bar in the scheme's colours, as the chart area is.
  const OverlayColours colours = canvas()->colours();
  GetStatusBar()->SetBackgroundColour(canvas()->background());
  GetStatusBar()->SetForegroundColour(colours.ink);
  for (int i = 0; i < kStatusFields; ++i) SetStatusText(wxString::FromUTF8(texts[size_t(i)]), i);
  SetTitle("kavhost view - " + wxString::FromUTF8(view().path()));
}

}  // namespace kavhost
