/*
 * Turns values into the text lines of a chart header, tag first and without a final line break.
 * Text is inserted as given, so a comma or line break inside a name would split its field.
 * continued() is the one place that puts breaks inside a line.
 */
#include "header_lines.h"

#include <cstdio>

namespace bapfix {
namespace {

// `fmt` must hold exactly two conversions for doubles; text beyond 127 characters is cut.
std::string format(const char *fmt, double a, double b) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

// Width goes before height in RA, the order in which the converter's headerHeight reads them back.
std::string bsbLine(const std::string &name, int width, int height, int du,
                    const std::string &number) {
  return "BSB/NA=" + name + ",NU=" + number + ",RA=" + std::to_string(width) + "," +
         std::to_string(height) + ",DU=" + std::to_string(du);
}

std::string knpLine(int scale, const std::string &datum, const std::string &projection,
                    double projectionParameter, const std::string &units,
                    const std::string &soundingDatum) {
  char pp[64];
  std::snprintf(pp, sizeof pp, "%.6f", projectionParameter);
  return "KNP/SC=" + std::to_string(scale) + ",GD=" + datum + ",PR=" + projection + ",PP=" +
         pp + ",PI=UNKNOWN,SP=UNKNOWN,SK=0.0,TA=90,UN=" + units + ",SD=" + soundingDatum +
         ",DX=1.0,DY=1.0";
}

std::string cedLine(const std::string &edition, const std::string &date) {
  return "CED/SE=" + edition + ",RE=01,ED=" + date;
}

std::string dtmLine(double latSeconds, double lonSeconds) {
  return format("DTM/%.2f,%.2f", latSeconds, lonSeconds);
}

std::string paletteLine(const std::string &tag, int index, int r, int g, int b) {
  return tag + "/" + std::to_string(index) + "," + std::to_string(r) + "," +
         std::to_string(g) + "," + std::to_string(b);
}

// Nine decimals of a degree of latitude resolve about 0.1 mm on the ground.
std::string refLine(int index, int x, int y, double lat, double lon) {
  return "REF/" + std::to_string(index) + "," + std::to_string(x) + "," + std::to_string(y) +
         format(",%.9f,%.9f", lat, lon);
}

std::string plyLine(int index, double lat, double lon) {
  return "PLY/" + std::to_string(index) + format(",%.9f,%.9f", lat, lon);
}

std::string polynomialLine(const std::string &tag, const std::vector<double> &coefficients,
                           int order) {
  std::string line = tag + "/" + std::to_string(order);
  for (double c : coefficients) {
    char buf[40];
    // 17 significant digits let a double be read back unchanged. With comma, sign, point and
    // exponent that takes at most 25 characters, so 40 are enough.
    std::snprintf(buf, sizeof buf, ",%.17g", c);
    line += buf;
  }
  return line;
}

std::string continued(const std::string &first, const std::vector<std::string> &rest,
                      int indent) {
  std::string line = first;
  // Each part gets its own line break and indent; an empty `rest` leaves `first` unchanged.
  for (const std::string &part : rest) line += "\n" + std::string(size_t(indent), ' ') + part;
  return line;
}

}  // namespace bapfix
