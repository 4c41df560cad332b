#include "viewer_frame.h"

#include <cstdio>

#include <wx/sizer.h>
#include <wx/statusbr.h>

namespace kavhost {
namespace {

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
    PlugInChartBase &chart = view.chartOf(patch.chart);
    text += (text.empty() ? "" : ", ") + std::string(chart.GetName().utf8_str()) +
            " 1:" + std::to_string(chart.GetNativeScale());
  }
  return text;
}

}  // namespace

std::string schemeName(int scheme) {
  static const char *const kNames[] = {"RGB", "Day", "Dusk", "Night"};
  return scheme >= 0 && scheme < 4 ? kNames[scheme] : "scheme " + std::to_string(scheme);
}

ViewerFrame::ViewerFrame(ChartView &view, wxSize canvasSize)
    : wxFrame(nullptr, wxID_ANY, "kavhost view"), m_view(view) {
  m_canvas = new ViewerCanvas(this, view, canvasSize);
  CreateStatusBar(kStatusFields);
  const int widths[kStatusFields] = {-4, -2, -1, -4, -2};
  GetStatusBar()->SetStatusWidths(kStatusFields, widths);
  // The chart area has at least the asked size; the window may grow.
  m_canvas->SetMinSize(canvasSize);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_canvas, 1, wxEXPAND);
  SetSizerAndFit(sizer);
  m_canvas->onChange([this] { updateStatus(); });
  updateStatus();
}

std::array<std::string, ViewerFrame::kStatusFields> ViewerFrame::statusTexts() const {
  std::array<std::string, kStatusFields> texts;
  PlugInChartBase *chart = m_view.chart();
  if (!chart) return texts;
  double lat, lon;
  if (m_canvas->pointerInside() &&
      m_view.viewToLatLon(m_canvas->pointer().x, m_canvas->pointer().y, lat, lon))
    texts[0] = formatPosition(lat, lon, m_canvas->positionStyle());
  char text[64];
  std::snprintf(text, sizeof text, "1:%.0f", m_view.scaleDenominator());
  texts[1] = text;
  texts[2] = schemeName(m_view.scheme());
  if (m_view.quilt()) {
    texts[3] = quiltText(m_view);
  } else {
    texts[3] = std::string(chart->GetName().utf8_str()) + " (" +
               std::to_string(m_view.index() + 1) + "/" + std::to_string(m_view.count()) + ")";
  }
  if (m_canvas->painted()) texts[4] = frameText(m_view.frameMilliseconds());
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
  for (int i = 0; i < kStatusFields; ++i) SetStatusText(wxString::FromUTF8(texts[size_t(i)]), i);
  SetTitle("kavhost view - " + wxString::FromUTF8(m_view.path()));
}

}  // namespace kavhost
