/*
 * Draws simple shapes and lettering straight into a borrowed palette image. Each shape works out
 * its pixels and sends them through set, directly or by way of fillBox, and set drops whatever
 * falls outside the image. Shapes may therefore hang over the edges, and later drawing replaces
 * earlier colours.
 */
#include "chart_canvas.h"

#include <algorithm>
#include <cmath>

#include "glyphs.h"

namespace bapfix {

void ChartCanvas::set(int x, int y, uint8_t colour) {
  if (x >= 0 && y >= 0 && x < m_image.width && y < m_image.height) m_image.at(x, y) = colour;
}

void ChartCanvas::fillBox(int x0, int y0, int x1, int y1, uint8_t colour) {
  // Both corners are included, so equal corners fill one pixel and x1 below x0 fills none.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) set(x, y, colour);
}

void ChartCanvas::frameBox(int x0, int y0, int x1, int y1, uint8_t colour) {
  fillBox(x0, y0, x1, y0, colour);
  fillBox(x0, y1, x1, y1, colour);
  fillBox(x0, y0, x0, y1, colour);
  fillBox(x1, y0, x1, y1, colour);
}

void ChartCanvas::line(double x0, double y0, double x1, double y1, uint8_t colour,
                       int thickness) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  // Two samples per pixel of length leave no gaps after rounding. The minimum of 1 keeps a
  // zero-length line from dividing by zero and still draws its dot.
  const int steps = std::max(1, int(std::ceil(length * 2)));
  // Offsets of the square brush: thickness 3 gives -1 to 1, and thickness 2 gives 0 to 1, so even
  // widths lean right and down.
  const int lo = -(thickness - 1) / 2, hi = thickness / 2;
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    const int x = int(std::lround(x0 + (x1 - x0) * t)), y = int(std::lround(y0 + (y1 - y0) * t));
    for (int dy = lo; dy <= hi; ++dy)
      for (int dx = lo; dx <= hi; ++dx) set(x + dx, y + dy, colour);
  }
}

void ChartCanvas::circle(double cx, double cy, double radius, uint8_t colour, int thickness) {
  const int r = int(std::ceil(radius)) + thickness;
  for (int y = int(cy) - r; y <= int(cy) + r; ++y)
    for (int x = int(cx) - r; x <= int(cx) + r; ++x) {
      const double d = std::hypot(x - cx, y - cy) - radius;
      // Keeps a ring centred on the radius: radius 5 and thickness 1 take distances from 4.5 up to
      // but not including 5.5.
      if (d >= -thickness / 2.0 && d < thickness / 2.0) set(x, y, colour);
    }
}

void ChartCanvas::triangle(double ax, double ay, double bx, double by, double cx, double cy,
                           uint8_t colour) {
  const int x0 = int(std::floor(std::min({ax, bx, cx}))), x1 = int(std::ceil(std::max({ax, bx, cx})));
  const int y0 = int(std::floor(std::min({ay, by, cy}))), y1 = int(std::ceil(std::max({ay, by, cy})));
  auto side = [](double px, double py, double qx, double qy, double x, double y) {
    return (qx - px) * (y - py) - (qy - py) * (x - px);
  };
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double s1 = side(ax, ay, bx, by, x, y), s2 = side(bx, by, cx, cy, x, y),
                   s3 = side(cx, cy, ax, ay, x, y);
      // The sign of side tells on which side of an edge a point lies. Accepting all signs either
      // way lets the corners come in either turning order, and zero includes the edges.
      if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) set(x, y, colour);
    }
}

int ChartCanvas::text(int x, int y, const std::string &s, uint8_t colour, int scale) {
  int cursor = x;
  for (char c : s) {
    const uint8_t *rows = glyphRows(c);
    if (rows)
      for (int r = 0; r < 7; ++r)
        for (int b = 0; b < 5; ++b)
          if (rows[r] & (0x10 >> b))
            fillBox(cursor + b * scale, y + r * scale, cursor + b * scale + scale - 1,
                    y + r * scale + scale - 1, colour);
    // Five columns and one blank. A character without a glyph still advances, which keeps the
    // result equal to textWidth.
    cursor += 6 * scale;
  }
  return cursor - x;
}

}  // namespace bapfix
