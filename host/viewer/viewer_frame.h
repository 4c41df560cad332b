// The viewer window: the chart area and a status bar with the position
// under the pointer, the scale, the colour scheme, the chart's name and the
// last frame's time.
#pragma once

#include <array>
#include <string>

#include <wx/frame.h>

#include "chart_view.h"
#include "viewer_canvas.h"

namespace kavhost {

class ViewerFrame : public wxFrame {
 public:
  ViewerFrame(ChartView &view, wxSize canvasSize);

  ViewerCanvas *canvas() const { return m_canvas; }
  static constexpr int kStatusFields = 5;
  // What the status bar shows now.
  std::array<std::string, kStatusFields> shownStatus() const;
  void updateStatus();

 private:
  std::array<std::string, kStatusFields> statusTexts() const;

  ChartView &m_view;
  ViewerCanvas *m_canvas;
};

// "Day", "Dusk", ... for the colour scheme numbers 0 to 3.
std::string schemeName(int scheme);

}  // namespace kavhost
