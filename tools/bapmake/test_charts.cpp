/*
 * Makes generated charts whose header, palette, positions and pixels follow from a few options,
 * and supplies the palette and georeference lines that the harbour charts use too.
 * makeMercatorChart derives one grid and one colour count and feeds each part from these, so the
 * index pattern stays within the palette and the reference lines match the image size.
 */
#include "test_charts.h"

#include <algorithm>
#include <cmath>

#include "bap_writer.h"
#include "poly_fit.h"

namespace bapfix {

std::vector<PaletteTable> standardPalettes(int count) {
  static const Rgb base[] = {{0, 0, 0},       {255, 255, 255}, {242, 226, 178}, {186, 214, 242},
                             {120, 170, 225}, {60, 110, 190},  {200, 40, 160},  {90, 160, 80},
                             {230, 120, 40},  {150, 150, 150}, {250, 200, 60},  {40, 40, 120},
                             {170, 90, 60},   {210, 240, 250}, {20, 120, 120}};
  std::vector<PaletteTable> tables = {{"RGB", {}}, {"DAY", {}}, {"DSK", {}}, {"NGT", {}}};
  for (int i = 0; i < count; ++i) {
    // Beyond 15 colours the list starts again. DSK and NGT are darkened in whole numbers: 242,
    // 226, 178 becomes 121, 113, 89 and 48, 45, 44.
    const Rgb c = base[i % 15];
    tables[0].colours.push_back(c);
    tables[1].colours.push_back(c);
    tables[2].colours.push_back({c.r / 2, c.g / 2, c.b / 2});
    tables[3].colours.push_back({c.r / 5, c.g / 5, c.b / 4});
  }
  return tables;
}

int patternIndex(int x, int y, int count) {
  // Gives 1 to count, never index 0, for pixels that are not negative; count must be at least 1.
  // With x = 100, y = 50 and count = 7 the sum is 14 + 30 + 1 = 45, remainder 3, index 4.
  return 1 + ((x / 7) + 3 * (y / 5) + (x / 61) * (y / 43)) % count;
}

std::vector<std::string> paletteLines(const std::vector<PaletteTable> &tables) {
  std::vector<std::string> lines;
  for (const PaletteTable &t : tables)
    for (size_t i = 0; i < t.colours.size(); ++i)
      lines.push_back(paletteLine(t.tag, int(i) + 1, t.colours[i].r, t.colours[i].g,
                                  t.colours[i].b));
  return lines;
}

std::vector<std::string> cornerGeorefLines(const ChartGrid &grid) {
  // Corners run clockwise from the top left, and the last pixel is size - 1. REF and PLY lines
  // list the same corners in the same order.
  const int xs[4] = {0, grid.width() - 1, grid.width() - 1, 0};
  const int ys[4] = {0, 0, grid.height() - 1, grid.height() - 1};
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    double lat, lon;
    grid.toLatLon(xs[i], ys[i], lat, lon);
    lines.push_back(refLine(i + 1, xs[i], ys[i], lat, lon));
  }
  for (int i = 0; i < 4; ++i) {
    double lat, lon;
    grid.toLatLon(xs[i], ys[i], lat, lon);
    lines.push_back(plyLine(i + 1, lat, lon));
  }
  return lines;
}

std::vector<std::string> storedPolynomialLines(const ChartGrid &grid) {
  // On other projections latitude and longitude each depend on both x and y, which fits in one
  // variable cannot express.
  if (grid.projection() != ChartGrid::Projection::Mercator) return {};
  const int w = grid.width(), h = grid.height();
  double north, west, south, east;
  grid.toLatLon(0, 0, north, west);
  grid.toLatLon(w - 1, h - 1, south, east);
  // Longitude and x are linear; latitude and y are related by a cubic.
  const int samples = 64;
  std::vector<double> lats, ys, pixelYs, latsOfY;
  for (int i = 0; i < samples; ++i) {
    // Samples run from edge to edge, i = 63 giving north. Each direction is fitted from its own
    // even samples, since the inverse of a cubic is in general not a cubic.
    const double lat = south + (north - south) * i / (samples - 1);
    double x, y;
    grid.toPixel(lat, west, x, y);
    lats.push_back(lat);
    ys.push_back(y);
    const double py = (h - 1) * double(i) / (samples - 1);
    double la, lo;
    grid.toLatLon(0, py, la, lo);
    pixelYs.push_back(py);
    latsOfY.push_back(la);
  }
  const std::array<double, 4> wpy = fitCubic(lats, ys);
  const std::array<double, 4> pwy = fitCubic(pixelYs, latsOfY);
  const double dxdlon = (w - 1) / (east - west);
  std::vector<double> wpxC(10, 0.0), wpyC(10, 0.0), pwxC(10, 0.0), pwyC(10, 0.0);
  // This is x = (lon - west) * dxdlon multiplied out; PWX holds the inverse, west + x / dxdlon.
  wpxC[0] = -west * dxdlon;
  wpxC[1] = dxdlon;
  pwxC[0] = west;
  pwxC[1] = 1.0 / dxdlon;
  // Second variable powers y, y^2, y^3 sit in slots 2, 5 and 9.
  const int slots[4] = {0, 2, 5, 9};
  for (int k = 0; k < 4; ++k) {
    wpyC[size_t(slots[k])] = wpy[size_t(k)];
    pwyC[size_t(slots[k])] = pwy[size_t(k)];
  }
  return {polynomialLine("WPX", wpxC), polynomialLine("WPY", wpyC),
          polynomialLine("PWX", pwxC), polynomialLine("PWY", pwyC)};
}

int nativeScale(const ChartGrid &grid) {
  // Counts a pixel as 0.1 mm on the chart: 5 m on the ground gives 1:50000. Rounding absorbs the
  // inexact quotient.
  return int(std::lround(grid.groundMetresPerPixel() / 0.0001));
}

ChartGrid gridOf(const MercatorChartOptions &o) {
  return ChartGrid::mercator(o.width, o.height, o.north, o.south, o.west, o.east);
}

BapDraft makeMercatorChart(const MercatorChartOptions &o) {
  const ChartGrid grid = gridOf(o);
  // Leaves index 0 out: 1 bit gives 1 colour, 2 bits give 3, and from 3 bits on the limit of 7
  // holds.
  const int colours = std::min(7, (1 << o.bitsPerPixel) - 1);
  BapDraft draft;
  draft.bitsPerPixel = o.bitsPerPixel;
  draft.lines = {"! generated test chart", "VER/3.0",
                bsbLine(o.name, o.width, o.height),
                knpLine(o.scale > 0 ? o.scale : nativeScale(grid), o.datum, "MERCATOR",
                        (o.north + o.south) / 2),
                cedLine("1", "01/15/2024"), "OST/1", "IFM/" + std::to_string(o.bitsPerPixel),
                dtmLine(0, 0)};
  for (const std::string &l : paletteLines(standardPalettes(colours))) draft.lines.push_back(l);
  for (const std::string &l : cornerGeorefLines(grid)) draft.lines.push_back(l);
  if (o.storedPolynomials)
    for (const std::string &l : storedPolynomialLines(grid)) draft.lines.push_back(l);
  draft.image = IndexImage(o.width, o.height);
  for (int y = 0; y < o.height; ++y)
    for (int x = 0; x < o.width; ++x) draft.image.at(x, y) = uint8_t(patternIndex(x, y, colours));
  return draft;
}

}  // namespace bapfix
