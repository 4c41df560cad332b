// The viewer window: the chart area and a status bar with the position
// under the pointer, the scale, the chart's name and the last frame's time.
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
  // The four status fields: position, scale, chart, frame time.
  std::array<std::string, 4> statusTexts() const;
  void updateStatus();

 private:
  ChartView &m_view;
  ViewerCanvas *m_canvas;
};

// "44.10123 N  28.60456 W"
std::string formatPosition(double lat, double lon);

}  // namespace kavhost
