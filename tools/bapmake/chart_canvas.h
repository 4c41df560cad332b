// Drawing on a palette-index image: lettering, circles, lines, boxes.
#pragma once

#include <cstdint>
#include <string>

#include "bap_writer.h"

namespace bapfix {

class ChartCanvas {
 public:
  explicit ChartCanvas(IndexImage &image) : m_image(image) {}

  void set(int x, int y, uint8_t colour);
  void fillBox(int x0, int y0, int x1, int y1, uint8_t colour);
  void frameBox(int x0, int y0, int x1, int y1, uint8_t colour);
  void line(double x0, double y0, double x1, double y1, uint8_t colour, int thickness = 1);
  void circle(double cx, double cy, double radius, uint8_t colour, int thickness = 1);
  void triangle(double ax, double ay, double bx, double by, double cx, double cy, uint8_t colour);
  // Text in the 5 x 7 font, each font pixel `scale` pixels wide; (x, y) is
  // the top-left corner. Returns the width drawn.
  int text(int x, int y, const std::string &s, uint8_t colour, int scale = 1);
  static int textWidth(const std::string &s, int scale = 1) { return int(s.size()) * 6 * scale; }

 private:
  IndexImage &m_image;
};

}  // namespace bapfix
