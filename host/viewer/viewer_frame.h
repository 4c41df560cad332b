// The viewer window: the chart area and a status bar with the position
// under the pointer, the scale, the colour scheme, the chart's name and the
// last frame's time.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>

#include "chart_view.h"
#include "viewer_canvas.h"

namespace kavhost {

class ViewerFrame : public wxFrame {
 public:
  // One canvas per view, side by side; the status bar tells of the active one.
  ViewerFrame(const std::vector<ChartView *> &views, wxSize canvasSize);

  ViewerCanvas *canvas() const { return m_canvases[m_active]; }
  ChartView &view() const { return m_canvases[m_active]->view(); }
  size_t canvasCount() const { return m_canvases.size(); }
  ViewerCanvas *canvasAt(size_t k) const { return m_canvases[k]; }
  // The canvas that the status bar (and a script) is about; false for one
  // that does not exist.
  bool activate(size_t canvas);
  size_t active() const { return m_active; }
  // Every canvas has shown its first frame.
  bool painted() const;
  static constexpr int kStatusFields = 5;
  // What the status bar shows now.
  std::array<std::string, kStatusFields> shownStatus() const;
  void updateStatus();
  // The fields whose text is wider than the field shows.
  std::vector<int> cutStatusFields() const;
  // What the status bar shows, size grip included.
  wxImage captureStatusBar() const;

 private:
  std::array<std::string, kStatusFields> statusTexts() const;
  // A text's width in the status bar's font, with the field's margins.
  int statusTextWidth(const std::string &text) const;
  void layoutStatus(const std::array<std::string, kStatusFields> &texts);

  std::vector<ViewerCanvas *> m_canvases;
  size_t m_active = 0;
};

// "Day", "Dusk", ... for the colour scheme numbers 0 to 3.
std::string schemeName(int scheme);

}  // namespace kavhost
