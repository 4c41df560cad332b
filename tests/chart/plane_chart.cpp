/*
 * Builds synthetic charts whose pixels have positions known from PROJ. A chart is tied to its
 * projection plane at one point, the centre pixel on the centre position, and from there scale and
 * skew carry any pixel to plane metres, which PROJ turns into longitude and latitude; the reverse
 * path undoes the same steps. The draft builder sends its REF pixels, its corners and a sample
 * grid for the polynomials through that one conversion, so all georeferencing in a chart agrees.
 * Nothing is kept between calls.
 */
#include "plane_chart.h"

#include <cmath>
#include <cstdio>

#include "header_lines.h"
#include "test_charts.h"

namespace placement {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

XY planeCentre(const PlaneChart &c) {
  // PROJ takes longitude first. When it gives no answer, the NaN centre carries into every
  // position computed from it instead of passing for a real place.
  const std::vector<XY> centre =
      kavtest::projTransform(kavtest::kWgs84LonLat, c.proj, {{c.centreLon, c.centreLat}});
  return centre.empty() ? XY{NAN, NAN} : centre[0];
}

// The chart's centre pixel sits on the plane's image of the centre position.
XY centrePixel(const PlaneChart &c) { return {(c.width - 1) / 2.0, (c.height - 1) / 2.0}; }

// Least-squares c0 + c1 u + c2 v through the samples, by Gaussian
// elimination of the normal equations.
std::vector<double> planeFit(const std::vector<XY> &uv, const std::vector<double> &value) {
  // Three normal equations, one a row, with the right-hand side in column 3.
  double m[3][4] = {};
  for (size_t i = 0; i < uv.size(); i++) {
    const double row[3] = {1, uv[i].x, uv[i].y};
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) m[r][c] += row[r] * row[c];
      m[r][3] += row[r] * value[i];
    }
  }
  // No rows are exchanged, so each pivot must be nonzero. That holds while the samples do not all
  // lie on one line.
  for (int p = 0; p < 3; p++)
    for (int r = p + 1; r < 3; r++) {
      const double f = m[r][p] / m[p][p];
      for (int c = p; c < 4; c++) m[r][c] -= f * m[p][c];
    }
  double x[3];
  // Back substitution: the last row holds one unknown, and each row above uses those already
  // found.
  for (int r = 2; r >= 0; r--) {
    double s = m[r][3];
    for (int c = r + 1; c < 3; c++) s -= m[r][c] * x[c];
    x[r] = s / m[r][r];
  }
  // Constant, u and v terms; the places for higher orders stay zero.
  return {x[0], x[1], x[2], 0, 0, 0, 0, 0, 0, 0};
}

std::vector<std::string> polynomialLines(const PlaneChart &c) {
  std::vector<XY> pixels;
  // 9 x 9 samples, edges included, so the fit covers the whole chart and does not extrapolate at
  // its borders.
  for (int i = 0; i <= 8; i++)
    for (int j = 0; j <= 8; j++)
      pixels.push_back({(c.width - 1) * i / 8.0, (c.height - 1) * j / 8.0});
  const std::vector<XY> lonLat = lonLatOfPixels(c, pixels);
  std::vector<double> px, py, lon, lat;
  for (size_t i = 0; i < pixels.size(); i++) {
    px.push_back(pixels[i].x), py.push_back(pixels[i].y);
    lon.push_back(lonLat[i].x), lat.push_back(lonLat[i].y);
  }
  // WPX and WPY take longitude, then latitude, and give a pixel; PWX and PWY take x, then y, and
  // give longitude and latitude. The order of u and v in each fit sets the order of the
  // coefficients written.
  return {bapfix::polynomialLine("WPX", planeFit(lonLat, px), 1),
          bapfix::polynomialLine("WPY", planeFit(lonLat, py), 1),
          bapfix::polynomialLine("PWX", planeFit(pixels, lon), 1),
          bapfix::polynomialLine("PWY", planeFit(pixels, lat), 1)};
}

std::string knp(const PlaneChart &c) {
  char text[512];
  snprintf(text, sizeof text,
           "KNP/SC=%d,GD=%s,PR=%s,PP=%.6f,PI=1.000,SP=NONE,SK=%.7f,TA=90,UN=METERS,"
           "SD=MEAN LOWER LOW WATER,DX=%.2f,DY=%.2f",
           c.scale, c.datum.c_str(), c.projection.c_str(), c.projectionParameter, c.skew,
           c.metresPerPixel(), c.metresPerPixel());
  return text;
}

}  // namespace

std::vector<XY> lonLatOfPixels(const PlaneChart &c, const std::vector<XY> &pixels) {
  const XY e0 = planeCentre(c), p0 = centrePixel(c);
  const double s = std::sin(c.skew * kDeg), k = std::cos(c.skew * kDeg), r = c.metresPerPixel();
  std::vector<XY> plane;
  for (const XY &p : pixels) {
    const double dx = p.x - p0.x, dy = p.y - p0.y;
    // Pixel y grows downward and northing upward, hence the minus signs on dy. At skew 0 and 2 m
    // per pixel, 10 right and 5 down is 20 m east and 10 m south; at skew 90 a pixel above the
    // centre lies due east.
    plane.push_back({e0.x + r * (dx * k - dy * s), e0.y + r * (-dx * s - dy * k)});
  }
  return kavtest::projTransform(c.proj, kavtest::kWgs84LonLat, plane);
}

std::vector<XY> pixelsOfLonLat(const PlaneChart &c, const std::vector<XY> &lonLat) {
  const XY e0 = planeCentre(c), p0 = centrePixel(c);
  const double s = std::sin(c.skew * kDeg), k = std::cos(c.skew * kDeg), r = c.metresPerPixel();
  std::vector<XY> pixels;
  for (const XY &e : kavtest::projTransform(kavtest::kWgs84LonLat, c.proj, lonLat)) {
    const double de = e.x - e0.x, dn = e.y - e0.y;
    // The turn with its flip of y is its own inverse, so the signs match those in lonLatOfPixels
    // and only r divides instead of multiplying. Change both together.
    pixels.push_back({p0.x + (de * k - dn * s) / r, p0.y + (-de * s - dn * k) / r});
  }
  return pixels;
}

// Needs at least two columns and two rows, since the spacing divides by one less. For width 1000
// and 6 columns, x runs 100, 260, up to 900.
std::vector<XY> interiorPixels(int width, int height, int cols, int rows) {
  std::vector<XY> pixels;
  for (int i = 0; i < cols; i++)
    for (int j = 0; j < rows; j++)
      pixels.push_back(
          {width * (0.1 + 0.8 * i / (cols - 1)), height * (0.1 + 0.8 * j / (rows - 1))});
  return pixels;
}

std::vector<XY> refGrid(int width, int height, int extra) {
  // The corners go round the chart in order because planeDraft also uses them as its PLY polygon;
  // another order would make the outline cross itself.
  std::vector<XY> pixels = {{0, 0},
                            {double(width - 1), 0},
                            {double(width - 1), double(height - 1)},
                            {0, double(height - 1)}};
  for (int i = 0; i < extra; i++)
    for (int j = 0; j < extra; j++)
      pixels.push_back({std::round((width - 1) * (i + 1.0) / (extra + 1)),
                        std::round((height - 1) * (j + 1.0) / (extra + 1))});
  return pixels;
}

bapfix::BapDraft planeDraft(const PlaneChart &c, const std::vector<XY> &refPixels,
                            bool storedPolynomials) {
  bapfix::BapDraft draft;
  draft.bitsPerPixel = 4;
  draft.lines = {"! placement test chart",
                 "VER/3.0",
                 bapfix::bsbLine("PLANE CHART", c.width, c.height),
                 knp(c),
                 bapfix::cedLine("1", "01/15/2024"),
                 "OST/1",
                 "IFM/4"};
  for (const std::string &l : c.extraLines) draft.lines.push_back(l);
  for (const std::string &l : bapfix::paletteLines(bapfix::standardPalettes(7)))
    draft.lines.push_back(l);
  const std::vector<XY> refLonLat = lonLatOfPixels(c, refPixels);
  // REF and PLY lines take latitude before longitude, hence y before x. Numbering starts at 1.
  for (size_t i = 0; i < refPixels.size() && i < refLonLat.size(); i++)
    draft.lines.push_back(bapfix::refLine(int(i) + 1, int(refPixels[i].x), int(refPixels[i].y),
                                          refLonLat[i].y, refLonLat[i].x));
  const std::vector<XY> corners = lonLatOfPixels(c, refGrid(c.width, c.height, 0));
  for (size_t i = 0; i < corners.size(); i++)
    draft.lines.push_back(bapfix::plyLine(int(i) + 1, corners[i].y, corners[i].x));
  if (storedPolynomials)
    for (const std::string &l : polynomialLines(c)) draft.lines.push_back(l);
  draft.image = bapfix::IndexImage(c.width, c.height);
  // Pattern and palettes are both asked for with 7; change the two together.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) draft.image.at(x, y) = uint8_t(bapfix::patternIndex(x, y, 7));
  return draft;
}

PlaneChart mercatorPlane(int width, int height, int scale, double skew, double lat, double lon) {
  PlaneChart c;
  // The name goes into the KNP line and the PROJ string drives the positions, so both must
  // describe the same projection.
  c.projection = "MERCATOR";
  c.proj = "+proj=merc +lat_ts=0 +lon_0=0 +ellps=WGS84";
  c.width = width, c.height = height, c.scale = scale, c.skew = skew;
  c.centreLat = lat, c.centreLon = lon;
  return c;
}

}  // namespace placement
