#include "viewer_frame.h"

#include <cmath>
#include <cstdio>

#include <wx/sizer.h>
#include <wx/statusbr.h>

namespace kavhost {

std::string formatPosition(double lat, double lon) {
  char text[64];
  std::snprintf(text, sizeof text, "%.5f %c  %.5f %c", std::fabs(lat), lat < 0 ? 'S' : 'N',
                std::fabs(lon), lon < 0 ? 'W' : 'E');
  return text;
}

ViewerFrame::ViewerFrame(ChartView &view, wxSize canvasSize)
    : wxFrame(nullptr, wxID_ANY, "kavhost view"), m_view(view) {
  m_canvas = new ViewerCanvas(this, view, canvasSize);
  CreateStatusBar(4);
  const int widths[4] = {-3, -2, -4, -2};
  GetStatusBar()->SetStatusWidths(4, widths);
  // The chart area has at least the asked size; the window may grow.
  m_canvas->SetMinSize(canvasSize);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_canvas, 1, wxEXPAND);
  SetSizerAndFit(sizer);
  m_canvas->onChange([this] { updateStatus(); });
  updateStatus();
}

std::array<std::string, 4> ViewerFrame::statusTexts() const {
  std::array<std::string, 4> texts;
  PlugInChartBase *chart = m_view.chart();
  if (!chart) {
    texts[2] = m_view.error();
    return texts;
  }
  double lat, lon;
  if (m_canvas->pointerInside() &&
      m_view.viewToLatLon(m_canvas->pointer().x, m_canvas->pointer().y, lat, lon))
    texts[0] = formatPosition(lat, lon);
  char scale[48];
  std::snprintf(scale, sizeof scale, "1:%.0f", m_view.scaleDenominator());
  texts[1] = scale;
  texts[2] = std::string(chart->GetName().utf8_str()) + " (" + std::to_string(m_view.index() + 1) +
             "/" + std::to_string(m_view.count()) + ")";
  char frame[48];
  std::snprintf(frame, sizeof frame, "%.1f ms", m_view.frameMilliseconds());
  texts[3] = frame;
  return texts;
}

void ViewerFrame::updateStatus() {
  const std::array<std::string, 4> texts = statusTexts();
  for (int i = 0; i < 4; ++i) SetStatusText(wxString::FromUTF8(texts[size_t(i)]), i);
  SetTitle("kavhost view - " + wxString::FromUTF8(m_view.path()));
}

}  // namespace kavhost
