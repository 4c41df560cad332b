/*
 * Mouse, wheel and key handlers turn events into calls on a ChartView that the canvas only refers
 * to, so the view must outlive it. They then call changed(), which repaints where needed and runs
 * the owner's callback. OnPaint has the view render first, copies the valid part of its bitmap
 * into a buffered DC and draws the overlays on top. The measure is kept as latitudes and
 * longitudes and projected afresh for each paint, so its ends stay on their chart positions while
 * the view pans and zooms.
 */
#include "viewer_canvas.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "chart_outlines.h"
#include "host_background.h"

namespace kavhost {
namespace {

// The scale bar takes at most this part of the view's width, from its corner.
constexpr int kScaleBarShare = 4;
constexpr int kScaleBarMargin = 10;
// A north arrow for a view turned by more than this.
constexpr double kNorthUpDegrees = 0.5;
constexpr int kArrowLength = 36;

// The measure's label beside its far end, above and to the right; turned to
// the other side where that would leave the view, and kept within it.
wxRect measureLabelBox(wxPoint to, wxSize text, wxSize view) {
  constexpr int kGap = 8, kPadX = 8, kPadY = 6;
  // A text of 100 by 16 with the far end at (750, 10) gives a box of 108 by 22 at (758, -20). In a
  // view 800 wide its right edge, 865, is outside, so x becomes 750 - 8 - 108 = 634; the negative
  // y becomes 18.
  wxRect box(to.x + kGap, to.y - text.y - kPadY - kGap, text.x + kPadX, text.y + kPadY);
  if (box.GetRight() >= view.x) box.x = to.x - kGap - box.width;
  if (box.y < 0) box.y = to.y + kGap;
  // The inner max keeps the upper limit from falling below 0 when the label is larger than the
  // view; std::clamp is undefined when its limits cross.
  box.x = std::clamp(box.x, 0, std::max(0, view.x - box.width));
  box.y = std::clamp(box.y, 0, std::max(0, view.y - box.height));
  return box;
}

}  // namespace

ViewerCanvas::ViewerCanvas(wxWindow *parent, ChartView &view, wxSize size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_view(view) {
  // wxAutoBufferedPaintDC requires this style, which also stops the background from being erased
  // before each paint and flickering.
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
  const auto start = std::chrono::steady_clock::now();
  // Compared before the end of this method overwrites both members. A repaint of a revision
  // already shown adds no timings.
  const bool fresh = !m_painted || m_paintedRevision != m_view.revision();
  m_view.render();
  const auto drawn = std::chrono::steady_clock::now();
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(background()));
  dc.Clear();
  const wxBitmap &bitmap = m_view.bitmap();
  const wxRect valid = m_view.validRect();
  if (bitmap.IsOk() && !valid.IsEmpty()) {
    // Only the part that the chart covers; the rest keeps the background.
    wxMemoryDC source;
    // Selected for reading only, so the view's bitmap, held here by const reference, need not be
    // unshared and copied.
    source.SelectObjectAsSource(bitmap);
    dc.Blit(valid.x, valid.y, valid.width, valid.height, &source, valid.x, valid.y);
  }
  paintOverlays(dc);
  if (fresh) {
    const auto end = std::chrono::steady_clock::now();
    // Both lists grow together, so equal places in them belong to the same paint as long as they
    // are taken together.
    m_paintTimes.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    m_showTimes.push_back(std::chrono::duration<double, std::milli>(end - drawn).count());
  }
  m_painted = true;
  m_paintedRevision = m_view.revision();
  if (m_changed) m_changed();
}

void ViewerCanvas::paintOverlays(wxDC &dc) {
  const wxSize size = GetClientSize();
  const OverlayColours c = colours();
  drawOutlines(dc, m_view.otherOutlines(), size, c.outline);
  // Chosen again at each paint because the ground scale follows the view; in a view 800 wide the
  // limit is 200 pixels. The layout needs the chosen bar, and the drawing needs both.
  m_scaleBar = chooseScaleBar(m_view.groundMetresPerPixel(), size.x / kScaleBarShare);
  m_scaleBarLayout =
      layoutScaleBar(dc, m_scaleBar, wxPoint(kScaleBarMargin, size.y - kScaleBarMargin));
  drawScaleBar(dc, m_scaleBar, m_scaleBarLayout, c);
  paintNorthArrow(dc);
  paintMeasure(dc);
}

bool ViewerCanvas::northArrow(double &degrees) const {
  degrees = m_view.northDegrees();
  // The remainder brings the turn into -180 to 180: 359.8 becomes -0.2 and shows no arrow, 359
  // becomes -1 and does. The degrees are set either way.
  return std::fabs(std::remainder(degrees, 360.0)) > kNorthUpDegrees;
}

void ViewerCanvas::paintNorthArrow(wxDC &dc) {
  double degrees;
  if (!northArrow(degrees)) return;
  const OverlayColours c = colours();
  // The turn runs clockwise from straight up, and y grows downwards: 0 gives the direction (0,
  // -1), 90 gives (1, 0), an arrow to the right.
  const double a = degrees * M_PI / 180, dx = std::sin(a), dy = -std::cos(a);
  const wxPoint centre(GetClientSize().x - kArrowLength - kScaleBarMargin,
                       kArrowLength + kScaleBarMargin);
  const wxPoint tip(centre.x + int(std::lround(dx * kArrowLength / 2)),
                    centre.y + int(std::lround(dy * kArrowLength / 2)));
  const wxPoint tail(centre.x - int(std::lround(dx * kArrowLength / 2)),
                     centre.y - int(std::lround(dy * kArrowLength / 2)));
  // The head: two barbs a third of the length back from the tip.
  const double side = kArrowLength / 5.0, back = kArrowLength / 3.0;
  // (-dy, dx) is the direction turned by a quarter, so the barbs lie 7.2 pixels to either side of
  // a point 12 pixels behind the tip.
  const wxPoint head[3] = {tip,
                           wxPoint(int(std::lround(tip.x - dx * back - dy * side)),
                                   int(std::lround(tip.y - dy * back + dx * side))),
                           wxPoint(int(std::lround(tip.x - dx * back + dy * side)),
                                   int(std::lround(tip.y - dy * back - dx * side)))};
  dc.SetPen(wxPen(c.ink, 2));
  dc.DrawLine(tail, tip);
  dc.SetBrush(wxBrush(c.ink));
  dc.DrawPolygon(3, head);
  dc.SetTextForeground(c.ink);
  // The letter goes beyond the tail, below it for an arrow pointing up and above it otherwise, to
  // keep clear of the shaft.
  dc.DrawText("N", tail.x - dc.GetTextExtent("N").x / 2,
              tail.y + (dy < 0 ? 2 : -dc.GetTextExtent("N").y - 2));
}

bool ViewerCanvas::measure(wxPoint &from, wxPoint &to, Leg &leg) const {
  if (!m_measured) return false;
  double x0, y0, x1, y1;
  // One end that cannot be projected hides the whole measure; the three outputs are then left
  // unwritten.
  if (!m_view.latLonToView(m_measureLat[0], m_measureLon[0], x0, y0) ||
      !m_view.latLonToView(m_measureLat[1], m_measureLon[1], x1, y1))
    return false;
  from = wxPoint(int(std::lround(x0)), int(std::lround(y0)));
  to = wxPoint(int(std::lround(x1)), int(std::lround(y1)));
  // Taken from the stored positions, not the rounded pixels, so the leg does not vary with the
  // zoom.
  leg = rhumbLeg(m_measureLat[0], m_measureLon[0], m_measureLat[1], m_measureLon[1]);
  return true;
}

void ViewerCanvas::paintMeasure(wxDC &dc) {
  wxPoint from, to;
  Leg leg;
  if (!measure(from, to, leg)) return;
  const OverlayColours c = colours();
  dc.SetPen(wxPen(c.ink, 2));
  dc.DrawLine(from, to);
  const wxString text = wxString::FromUTF8(legText(leg));
  const wxRect box = measureLabelBox(to, dc.GetTextExtent(text), GetClientSize());
  m_measureBox = box;
  dc.SetPen(wxPen(c.boxEdge));
  dc.SetBrush(wxBrush(c.box));
  dc.DrawRectangle(box);
  dc.SetTextForeground(c.ink);
  // The offsets are half the label's padding of 8 and 6, which centres the text.
  dc.DrawText(text, box.x + 4, box.y + 3);
}

void ViewerCanvas::measureAt(wxPoint at, bool first) {
  double lat, lon;
  if (!m_view.viewToLatLon(at.x, at.y, lat, lon)) return;
  const int end = first ? 0 : 1;
  m_measureLat[end] = lat;
  m_measureLon[end] = lon;
  // The first end sets both, so a measure just begun has zero length instead of running to the
  // last one's second end.
  if (first) {
    m_measureLat[1] = lat;
    m_measureLon[1] = lon;
  }
  m_measured = true;
}

void ViewerCanvas::OnSize(wxSizeEvent &event) {
  // The view must have its new size before changed() paints it.
  m_view.resize(GetClientSize());
  changed(true);
  event.Skip();
}

void ViewerCanvas::OnLeftDown(wxMouseEvent &event) {
  ++m_clicks;
  SetFocus();
  // An armed measure takes the click ahead of Shift and panning, and sets no drag, so moving on to
  // the second end does not pan.
  if (m_measuring == Measuring::FirstClick || m_measuring == Measuring::SecondClick) {
    const bool first = m_measuring == Measuring::FirstClick;
    measureAt(event.GetPosition(), first);
    m_measuring = first ? Measuring::SecondClick : Measuring::No;
    changed(true);
    return;
  }
  if (event.ShiftDown()) {
    m_measuring = Measuring::ShiftDrag;
    measureAt(event.GetPosition(), true);
    if (!HasCapture()) CaptureMouse();
    changed(true);
    return;
  }
  m_dragging = true;
  m_dragFrom = event.GetPosition();
  // The capture keeps motion and the release coming once the pointer is outside the window.
  if (!HasCapture()) CaptureMouse();
}

void ViewerCanvas::OnLeftUp(wxMouseEvent &) {
  // Only a Shift drag ends with the button; the state waiting for a second click must survive the
  // first one's release.
  if (m_measuring == Measuring::ShiftDrag) m_measuring = Measuring::No;
  m_dragging = false;
  if (HasCapture()) ReleaseMouse();
}

void ViewerCanvas::OnMotion(wxMouseEvent &event) {
  m_pointer = event.GetPosition();
  m_inside = true;
  if (m_measuring == Measuring::ShiftDrag && event.LeftIsDown()) {
    measureAt(m_pointer, false);
    changed(true);
    return;
  }
  if (m_dragging && event.LeftIsDown()) {
    const wxPoint delta = m_pointer - m_dragFrom;
    // Each motion pans by its own step: from 100 to 110 to 115 pans by 10, then 5.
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
  // Fine wheels send parts of a click, which add up in m_wheel. With a delta of 120, three turns
  // of 50 make 150: one step, with 30 carried over. Division truncates towards zero, so -150
  // likewise gives -1 and leaves -30. The fallback avoids dividing by zero.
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
  } else if (key == 'n' || key == 'N') {
    m_view.toggleNorthUp();
  } else if (key == 'm' || key == 'M') {
    // A new measure: the next two clicks are its ends.
    m_measured = false;
    // Pressing the key again after one click also starts over from the first end.
    m_measuring = Measuring::FirstClick;
  } else if (key == WXK_HOME || key == WXK_NUMPAD_HOME) {
    m_view.home();
  } else if (key == WXK_LEFT || key == WXK_RIGHT) {
    // The view moves a quarter of its width towards the arrow.
    m_view.panBy(key == WXK_LEFT ? size.x / 4 : -size.x / 4, 0);
  } else if (key == WXK_UP || key == WXK_DOWN) {
    // Signs are those of a drag: up in a view 600 high passes +150, as pulling the chart down
    // would.
    m_view.panBy(0, key == WXK_UP ? size.y / 4 : -size.y / 4);
  } else if (key == WXK_PAGEDOWN) {
    m_view.next();
  } else if (key == WXK_PAGEUP) {
    m_view.previous();
  } else {
    // An unused key causes no redraw and no callback, and OnChar passes it on.
    return false;
  }
  changed(true);
  return true;
}

// Update() paints at once instead of waiting for the event loop, so the callback below normally
// finds the new frame already shown. OnPaint runs the callback too, so one redraw can call it
// twice; it must not ask for a repaint itself, or paints would follow one another without end.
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
  // The bitmap has to be released from the DC before it is converted.
  memory.SelectObject(wxNullBitmap);
  return shot.ConvertToImage();
}

}  // namespace kavhost
