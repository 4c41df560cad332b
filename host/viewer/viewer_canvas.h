// The chart area of the viewer window: paints the current view, with the
// host's background outside the chart, and turns mouse and keys into view
// changes.
#pragma once

#include <functional>

#include <wx/panel.h>

#include "chart_view.h"

namespace kavhost {

class ViewerCanvas : public wxPanel {
 public:
  ViewerCanvas(wxWindow *parent, ChartView &view, wxSize size);

  // Called after every change of the view and every pointer move.
  void onChange(std::function<void()> callback) { m_changed = std::move(callback); }
  wxPoint pointer() const { return m_pointer; }
  // True once the window has been drawn on the display.
  bool painted() const { return m_painted; }
  bool pointerInside() const { return m_inside; }
  // The window's own pixels as the display shows them.
  wxImage capture();
  static wxColour background();

 private:
  void OnPaint(wxPaintEvent &);
  void OnSize(wxSizeEvent &);
  void OnLeftDown(wxMouseEvent &);
  void OnLeftUp(wxMouseEvent &);
  void OnMotion(wxMouseEvent &);
  void OnLeave(wxMouseEvent &);
  void OnWheel(wxMouseEvent &);
  void OnKey(wxKeyEvent &);
  void changed(bool redraw);

  ChartView &m_view;
  std::function<void()> m_changed;
  bool m_dragging = false;
  bool m_inside = false;
  bool m_painted = false;
  wxPoint m_dragFrom;
  wxPoint m_pointer;
  int m_wheel = 0;
};

}  // namespace kavhost
