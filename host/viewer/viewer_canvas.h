// The chart area of the viewer window: paints the current view, with the
// host's background outside the chart, the other charts' outlines and a
// scale bar over it, and turns mouse and keys into view changes.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "chart_view.h"
#include "measure.h"
#include "overlay_colours.h"
#include "position_text.h"
#include "scale_bar.h"

namespace kavhost {

class ViewerCanvas : public wxPanel {
 public:
  ViewerCanvas(wxWindow *parent, ChartView &view, wxSize size);

  // Called after every change of the view, every frame and every pointer move.
  void onChange(std::function<void()> callback) { m_changed = std::move(callback); }
  ChartView &view() const { return m_view; }
  wxPoint pointer() const { return m_pointer; }
  bool pointerInside() const { return m_inside; }
  bool dragging() const { return m_dragging; }
  PositionStyle positionStyle() const { return m_style; }
  // What the window has taken in and shown, for a script to wait on: the
  // key and wheel events it received, and the view revision of its last frame
  // (none before the first).
  unsigned keyEvents() const { return m_keys; }
  unsigned clicks() const { return m_clicks; }
  // How long each paint that drew a new frame took, in milliseconds, since
  // the last call; for a script to gather.
  std::vector<double> takePaintTimes() { return std::exchange(m_paintTimes, {}); }
  // Of those paints, how long putting the frame drawn on the window took,
  // its drawing left out.
  std::vector<double> takeShowTimes() { return std::exchange(m_showTimes, {}); }
  unsigned wheelEvents() const { return m_wheels; }
  bool painted() const { return m_painted; }
  unsigned paintedRevision() const { return m_paintedRevision; }
  const ScaleBar &scaleBar() const { return m_scaleBar; }
  const ScaleBarLayout &scaleBarLayout() const { return m_scaleBarLayout; }
  // Where the measure's label was last drawn.
  const wxRect &measureBox() const { return m_measureBox; }
  // The measure: its two ends (view pixels at the last frame) and the leg
  // between them; false while there is none.
  bool measure(wxPoint &from, wxPoint &to, Leg &leg) const;
  // The north arrow's turn in degrees, shown on a view whose north is not up.
  bool northArrow(double &degrees) const;
  OverlayColours colours() const { return overlayColours(m_view.scheme()); }
  // The window's own pixels as the display shows them.
  wxImage capture();
  // The host's colour where no chart draws, in the view's colour scheme.
  wxColour background() const;

 private:
  void OnPaint(wxPaintEvent &);
  void OnSize(wxSizeEvent &);
  void OnLeftDown(wxMouseEvent &);
  void OnLeftUp(wxMouseEvent &);
  void OnMotion(wxMouseEvent &);
  void OnLeave(wxMouseEvent &);
  void OnWheel(wxMouseEvent &);
  void OnChar(wxKeyEvent &);
  // False for a key the viewer has no use for.
  bool handleKey(const wxKeyEvent &event);
  void paintOverlays(wxDC &dc);
  void paintMeasure(wxDC &dc);
  void paintNorthArrow(wxDC &dc);
  // A position of the measure from a view pixel.
  void measureAt(wxPoint at, bool first);
  void changed(bool redraw);

  ChartView &m_view;
  std::function<void()> m_changed;
  bool m_dragging = false;
  bool m_inside = false;
  bool m_painted = false;
  wxPoint m_dragFrom;
  wxPoint m_pointer;
  int m_wheel = 0;
  unsigned m_keys = 0, m_wheels = 0, m_paintedRevision = 0, m_clicks = 0;
  // The measure: 'm' arms it for two clicks, a drag with Shift draws it.
  enum class Measuring { No, FirstClick, SecondClick, ShiftDrag } m_measuring = Measuring::No;
  bool m_measured = false;
  double m_measureLat[2] = {0, 0}, m_measureLon[2] = {0, 0};
  std::vector<double> m_paintTimes, m_showTimes;
  PositionStyle m_style = PositionStyle::DegreesMinutes;
  ScaleBar m_scaleBar;
  ScaleBarLayout m_scaleBarLayout;
  wxRect m_measureBox;
};

}  // namespace kavhost
