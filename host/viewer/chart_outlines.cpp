/*
 * Draws closed outlines as separate edges, each first cut to a rectangle slightly larger than the
 * view.
 */
#include "chart_outlines.h"

#include <cmath>

#include <wx/graphics.h>

namespace kavhost {
namespace {

constexpr int kOutlineWidth = 2;

// One bound of Liang-Barsky: the part of the segment with p*t <= q stays.
bool keep(double p, double q, double &t0, double &t1) {
  // A segment parallel to this bound is kept or dropped whole. Otherwise a negative p means it
  // enters here, which raises t0, and a positive p that it leaves, which lowers t1.
  if (p == 0) return q >= 0;
  const double t = q / p;
  if (p < 0) {
    if (t > t1) return false;
    if (t > t0) t0 = t;
  } else {
    if (t < t0) return false;
    if (t < t1) t1 = t;
  }
  return true;
}

}  // namespace

bool clipSegment(wxPoint2DDouble &a, wxPoint2DDouble &b, const wxRect2DDouble &bounds) {
  if (!std::isfinite(a.m_x) || !std::isfinite(a.m_y) || !std::isfinite(b.m_x) ||
      !std::isfinite(b.m_y))
    return false;
  const double dx = b.m_x - a.m_x, dy = b.m_y - a.m_y;
  double t0 = 0, t1 = 1;
  if (!keep(-dx, a.m_x - bounds.GetLeft(), t0, t1) ||
      !keep(dx, bounds.GetRight() - a.m_x, t0, t1) || !keep(-dy, a.m_y - bounds.GetTop(), t0, t1) ||
      !keep(dy, bounds.GetBottom() - a.m_y, t0, t1))
    return false;
  // From x = -10 to 30 with bounds 0 to 20, t0 is 0.25 and t1 is 0.75, giving 0 and 20. Both ends
  // are computed from the saved start, because a is overwritten first.
  const wxPoint2DDouble start = a;
  a = wxPoint2DDouble(start.m_x + t0 * dx, start.m_y + t0 * dy);
  b = wxPoint2DDouble(start.m_x + t1 * dx, start.m_y + t1 * dy);
  return true;
}

void drawOutlines(wxDC &dc, const std::vector<ViewPolygon> &outlines, wxSize size,
                  const wxColour &colour) {
  if (wxGraphicsContext *context = dc.GetGraphicsContext())
    context->SetAntialiasMode(wxANTIALIAS_NONE);
  dc.SetPen(wxPen(colour, kOutlineWidth));
  // A little beyond the view, so that the pen's width is drawn at its edges.
  const wxRect2DDouble bounds(-kOutlineWidth, -kOutlineWidth, size.x + 2 * kOutlineWidth,
                              size.y + 2 * kOutlineWidth);
  for (const ViewPolygon &polygon : outlines)
    for (size_t k = 0; k < polygon.size(); ++k) {
      // Copies, as clipping changes them; the modulo closes the outline.
      wxPoint2DDouble a = polygon[k], b = polygon[(k + 1) % polygon.size()];
      if (!clipSegment(a, b, bounds)) continue;
      // Clipping has already brought the coordinates into int range.
      dc.DrawLine(int(std::lround(a.m_x)), int(std::lround(a.m_y)), int(std::lround(b.m_x)),
                  int(std::lround(b.m_y)));
    }
}

}  // namespace kavhost
