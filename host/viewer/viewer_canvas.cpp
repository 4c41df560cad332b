#include "viewer_canvas.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "chart_outlines.h"
#include "host_background.h"

namespace kavhost {
namespace {

// The scale bar takes at most this part of the view's width, from its corner.
constexpr int kScaleBarShare = 4;
constexpr int kScaleBarMargin = 10;

}  // namespace

ViewerCanvas::ViewerCanvas(wxWindow *parent, ChartView &view, wxSize size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_view(view) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &ViewerCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &ViewerCanvas::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &ViewerCanvas::OnLeftDown, this);
  // A press soon after the last one comes as a double click alone: it starts
  // a drag all the same.
  Bind(wxEVT_LEFT_DCLICK, &ViewerCanvas::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &ViewerCanvas::OnLeftUp, this);
  Bind(wxEVT_MOTION, &ViewerCanvas::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &ViewerCanvas::OnLeave, this);
  Bind(wxEVT_MOUSEWHEEL, &ViewerCanvas::OnWheel, this);
  Bind(wxEVT_CHAR, &ViewerCanvas::OnChar, this);
}

wxColour ViewerCanvas::background() const { return hostBackground(m_view.scheme()); }

void ViewerCanvas::OnPaint(wxPaintEvent &) {
  m_view.render();
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(background()));
  dc.Clear();
  const wxBitmap &bitmap = m_view.bitmap();
  const wxRect valid = m_view.validRect();
  if (bitmap.IsOk() && !valid.IsEmpty()) {
    // Only the part that the chart covers; the rest keeps the background.
    wxMemoryDC source;
    source.SelectObjectAsSource(bitmap);
    dc.Blit(valid.x, valid.y, valid.width, valid.height, &source, valid.x, valid.y);
  }
  paintOverlays(dc);
  m_painted = true;
  m_paintedRevision = m_view.revision();
  if (m_changed) m_changed();
}

void ViewerCanvas::paintOverlays(wxDC &dc) {
  const wxSize size = GetClientSize();
  drawOutlines(dc, m_view.otherOutlines(), size);
  m_scaleBar = chooseScaleBar(m_view.groundMetresPerPixel(), size.x / kScaleBarShare);
  m_scaleBarLayout =
      layoutScaleBar(dc, m_scaleBar, wxPoint(kScaleBarMargin, size.y - kScaleBarMargin));
  drawScaleBar(dc, m_scaleBar, m_scaleBarLayout);
}

void ViewerCanvas::OnSize(wxSizeEvent &event) {
  m_view.resize(GetClientSize());
  changed(true);
  event.Skip();
}

void ViewerCanvas::OnLeftDown(wxMouseEvent &event) {
  m_dragging = true;
  m_dragFrom = event.GetPosition();
  SetFocus();
  if (!HasCapture()) CaptureMouse();
}

void ViewerCanvas::OnLeftUp(wxMouseEvent &) {
  m_dragging = false;
  if (HasCapture()) ReleaseMouse();
}

void ViewerCanvas::OnMotion(wxMouseEvent &event) {
  m_pointer = event.GetPosition();
  m_inside = true;
  if (m_dragging && event.LeftIsDown()) {
    const wxPoint delta = m_pointer - m_dragFrom;
    m_dragFrom = m_pointer;
    m_view.panBy(delta.x, delta.y);
    changed(true);
    return;
  }
  changed(false);
}

void ViewerCanvas::OnLeave(wxMouseEvent &) {
  m_inside = false;
  changed(false);
}

void ViewerCanvas::OnWheel(wxMouseEvent &event) {
  ++m_wheels;
  m_wheel += event.GetWheelRotation();
  const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
  int steps = m_wheel / delta;
  m_wheel -= steps * delta;
  for (; steps != 0; steps += steps > 0 ? -1 : 1)
    m_view.zoom(steps > 0 ? 1 : -1, event.GetPosition());
  changed(true);
}

void ViewerCanvas::OnChar(wxKeyEvent &event) {
  ++m_keys;
  if (!handleKey(event)) event.Skip();
}

bool ViewerCanvas::handleKey(const wxKeyEvent &event) {
  const int key = event.GetKeyCode();
  const wxSize size = GetClientSize();
  const wxPoint centre(size.x / 2, size.y / 2);
  if (key == 'q' || key == 'Q' || key == WXK_ESCAPE || key == WXK_CONTROL_Q) {
    wxGetTopLevelParent(this)->Close();
    return true;
  }
  if (key >= '0' && key <= '3') {
    m_view.setScheme(key - '0');
  } else if (key == '+' || key == '=' || key == WXK_NUMPAD_ADD) {
    m_view.zoom(1, centre);
  } else if (key == '-' || key == WXK_NUMPAD_SUBTRACT) {
    m_view.zoom(-1, centre);
  } else if (key == 'd' || key == 'D') {
    m_style = m_style == PositionStyle::DegreesMinutes ? PositionStyle::DecimalDegrees
                                                       : PositionStyle::DegreesMinutes;
  } else if (key == WXK_HOME || key == WXK_NUMPAD_HOME) {
    m_view.fit();
  } else if (key == WXK_LEFT || key == WXK_RIGHT) {
    // The view moves a quarter of its width towards the arrow.
    m_view.panBy(key == WXK_LEFT ? size.x / 4 : -size.x / 4, 0);
  } else if (key == WXK_UP || key == WXK_DOWN) {
    m_view.panBy(0, key == WXK_UP ? size.y / 4 : -size.y / 4);
  } else if (key == WXK_PAGEDOWN) {
    m_view.next();
  } else if (key == WXK_PAGEUP) {
    m_view.previous();
  } else {
    return false;
  }
  changed(true);
  return true;
}

void ViewerCanvas::changed(bool redraw) {
  if (redraw) {
    Refresh(false);
    Update();
  }
  if (m_changed) m_changed();
}

wxImage ViewerCanvas::capture() {
  const wxSize size = GetClientSize();
  wxBitmap shot(size.x, size.y, 24);
  wxMemoryDC memory(shot);
  wxClientDC window(this);
  memory.Blit(0, 0, size.x, size.y, &window, 0, 0);
  memory.SelectObject(wxNullBitmap);
  return shot.ConvertToImage();
}

}  // namespace kavhost
