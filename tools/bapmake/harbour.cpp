/*
 * Builds the three demo charts of one made-up harbour and writes them to disk. makeChart formats
 * the header lines from a ChartGrid and has drawHarbour paint the image on that same grid, so
 * positions and picture agree. Painting samples HarbourWorld at each pixel and keeps a depth
 * raster beside the tinted image, which the soundings then read to find open water. Later layers
 * cover earlier ones, so the order of the drawing calls is part of the result.
 */
#include "harbour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart_canvas.h"
#include "harbour_world.h"

namespace bapfix {
namespace {

constexpr int kBorder = 12;
constexpr int kCoarse = 16;

// Latitude and longitude of every pixel, interpolated between exact values
// on a coarse lattice.
class PixelPositions {
 public:
  // The two extra columns and rows give at() a node to the right of and below each pixel. A width
  // of 1600 makes 102 columns; x = 1599 lies in cell 99 and reads nodes 99 and 100.
  explicit PixelPositions(const ChartGrid &grid)
      : m_cols(grid.width() / kCoarse + 2), m_rows(grid.height() / kCoarse + 2) {
    m_lat.resize(size_t(m_cols * m_rows));
    m_lon.resize(size_t(m_cols * m_rows));
    for (int j = 0; j < m_rows; ++j)
      for (int i = 0; i < m_cols; ++i)
        grid.toLatLon(i * kCoarse, j * kCoarse, m_lat[size_t(j * m_cols + i)],
                      m_lon[size_t(j * m_cols + i)]);
  }
  // Indices are not checked, so the pixel must lie in the image. x = 40 is cell 2 with fx = 0.5,
  // halfway between the nodes at 32 and 48.
  void at(int x, int y, double &lat, double &lon) const {
    const int i = x / kCoarse, j = y / kCoarse;
    const double fx = double(x % kCoarse) / kCoarse, fy = double(y % kCoarse) / kCoarse;
    lat = mix(m_lat, i, j, fx, fy);
    lon = mix(m_lon, i, j, fx, fy);
  }

 private:
  double mix(const std::vector<double> &v, int i, int j, double fx, double fy) const {
    const double a = v[size_t(j * m_cols + i)], b = v[size_t(j * m_cols + i + 1)];
    const double c = v[size_t((j + 1) * m_cols + i)], d = v[size_t((j + 1) * m_cols + i + 1)];
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
  }
  int m_cols, m_rows;
  std::vector<double> m_lat, m_lon;
};

// Depth areas and land kinds, in the order they are tinted.
int bandOf(const HarbourWorld::Point &p) {
  if (p.surface == HarbourWorld::Surface::Land) return 0;
  if (p.surface == HarbourWorld::Surface::Building) return 1;
  if (p.depth < 0.5) return 2;
  if (p.depth < 2) return 3;
  if (p.depth < 5) return 4;
  if (p.depth < 10) return 5;
  return 6;
}

// Indexed by bandOf's result, so the two must change together.
const uint8_t kBandColour[] = {kLand, kBuilding, kDrying, kShoal, kShallow, kMedium, kPaper};

// Takes two passes because the outline test needs the bands of the right and lower neighbours.
// `depth` is refilled row by row: 0 on land and buildings, at least 0.1 on water, which allWater
// relies on.
void drawSurface(IndexImage &image, const PixelPositions &pos, std::vector<float> &depth) {
  const int w = image.width, h = image.height;
  std::vector<uint8_t> band(size_t(w) * size_t(h));
  depth.assign(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double lat, lon, lx, ly;
      pos.at(x, y, lat, lon);
      HarbourWorld::toLocal(lat, lon, lx, ly);
      const HarbourWorld::Point p = HarbourWorld::at(lx, ly);
      band[size_t(y) * size_t(w) + size_t(x)] = uint8_t(bandOf(p));
      depth[size_t(y) * size_t(w) + size_t(x)] = float(p.depth);
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int b = band[size_t(y) * size_t(w) + size_t(x)];
      // Beyond the last column or row the pixel's own band stands in, so the image edge gets no
      // outline.
      const int right = x + 1 < w ? band[size_t(y) * size_t(w) + size_t(x) + 1] : b;
      const int below = y + 1 < h ? band[size_t(y + 1) * size_t(w) + size_t(x)] : b;
      uint8_t colour = kBandColour[b];
      for (int n : {right, below}) {
        if (n == b) continue;
        const bool shore = (b <= 1) != (n <= 1);
        colour = shore || b <= 1 ? kInk : kContour;
      }
      image.at(x, y) = colour;
    }
}

// A rectangle that leaves the image is refused before any read, so a caller may pass negative
// corners, and may index `depth` inside the rectangle after a true result. Only every second pixel
// is sampled.
bool allWater(const std::vector<float> &depth, int w, int h, int x0, int y0, int x1, int y1) {
  if (x0 < 0 || y0 < 0 || x1 >= w || y1 >= h) return false;
  for (int y = y0; y <= y1; y += 2)
    for (int x = x0; x <= x1; x += 2)
      if (depth[size_t(y) * size_t(w) + size_t(x)] <= 0) return false;
  return true;
}

struct Box {
  int x0, y0, x1, y1;
  bool meets(int x, int y, int margin) const {
    return x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
  }
};

void drawSoundings(ChartCanvas &canvas, const IndexImage &image, const std::vector<float> &depth,
                   const std::vector<Box> &keepClear) {
  const int w = image.width, h = image.height, step = 90;
  for (int j = 0; j * step < h; ++j)
    for (int i = 0; i * step < w; ++i) {
      // Moves each sounding 0 to 49 pixels off the 90-pixel lattice, the same way on each run.
      // Neighbours stay at least 41 pixels apart along an axis, so the 37 by 25 pixel areas tested
      // for water do not overlap.
      const unsigned hash = unsigned(i * 2654435761u) ^ unsigned(j * 40503u);
      const int x = i * step + int(hash % 50), y = j * step + int((hash >> 8) % 50);
      if (!allWater(depth, w, h, x - 18, y - 12, x + 18, y + 12)) continue;
      if (std::any_of(keepClear.begin(), keepClear.end(),
                      [&](const Box &b) { return b.meets(x, y, 24); }))
        continue;
      const float d = depth[size_t(y) * size_t(w) + size_t(x)];
      // Cuts the fraction instead of rounding: 7.9 prints as 7, so a label never shows more water
      // than the raster holds.
      const std::string label = std::to_string(int(d));
      canvas.text(x - ChartCanvas::textWidth(label, 2) / 2, y - 7, label, kInk, 2);
    }
}

// Angles run clockwise from the top. Pixel rows grow downwards, hence the minus before the cosine;
// 90 degrees comes out to the right of the centre.
void drawCompassRose(ChartCanvas &canvas, double cx, double cy, double r) {
  canvas.circle(cx, cy, r, kMagenta, 2);
  canvas.circle(cx, cy, r * 0.78, kMagenta, 1);
  for (int deg = 0; deg < 360; deg += 10) {
    const double a = deg * 0.017453292519943295;
    const double inner = deg % 30 == 0 ? r * 0.84 : r * 0.92;
    canvas.line(cx + std::sin(a) * inner, cy - std::cos(a) * inner, cx + std::sin(a) * r,
                cy - std::cos(a) * r, kMagenta, deg % 90 == 0 ? 2 : 1);
  }
  for (int q = 0; q < 4; ++q) {
    const double a = q * 1.5707963267948966;
    const double tip = q == 0 ? r * 0.74 : r * 0.6, half = r * 0.09;
    canvas.triangle(cx + std::sin(a) * tip, cy - std::cos(a) * tip, cx + std::cos(a) * half,
                    cy + std::sin(a) * half, cx - std::cos(a) * half, cy - std::sin(a) * half,
                    kMagenta);
  }
  canvas.text(int(cx) - 5, int(cy - r) - 20, "N", kMagenta, 2);
}

// Alternating bars along the edges, one bar per `unit` of latitude or
// longitude, between two rules.
void drawBorder(ChartCanvas &canvas, const IndexImage &image, const PixelPositions &pos) {
  const int w = image.width, h = image.height;
  double north, west, south, east;
  pos.at(0, 0, north, west);
  pos.at(w - 1, h - 1, south, east);
  // Uses the shorter span so that the longer one has at least as many bars. The candidates rise
  // and the last that fits wins: 3.25 minutes hold 6.5 bars of 0.5 but only 3.25 of 1.0, so the
  // unit is 0.5. Under 0.3 minutes, 0.02 stays.
  const double spanMinutes = std::min(north - south, east - west) * 60;
  double unit = 0.02;
  for (double u : {0.05, 0.1, 0.2, 0.5, 1.0})
    if (spanMinutes / u >= 6) unit = u;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
      if (edge >= kBorder) continue;
      if (edge < 2 || edge >= kBorder - 2) {
        canvas.set(x, y, kInk);
        continue;
      }
      double lat, lon;
      pos.at(x, y, lat, lon);
      const bool vertical = std::min(x, w - 1 - x) < kBorder && y >= kBorder && y < h - kBorder;
      const double value = (vertical ? lat : lon) * 60 / unit;
      // floor keeps the bars even across zero, where truncation would merge two, and the low bit
      // also alternates for the negative counts of western longitudes.
      canvas.set(x, y, (long(std::floor(value)) & 1) ? kInk : kPaper);
    }
}

// Used both for the soundings' clear area and for drawing, so the two match. The scale is measured
// on a five-digit sample, the most digits in the chart set, not on the chart's own scale.
Box titleBox(const std::string &title) {
  const int width = std::max({ChartCanvas::textWidth(title, 3), ChartCanvas::textWidth("SCALE 1:50000", 2),
                              ChartCanvas::textWidth("DEPTHS IN METRES", 2)});
  const int x0 = kBorder + 14, y0 = kBorder + 14;
  return {x0, y0, x0 + width + 20, y0 + 86};
}

void drawTitle(ChartCanvas &canvas, const std::string &title, int scale) {
  char scaleText[48];
  std::snprintf(scaleText, sizeof scaleText, "SCALE 1:%d", scale);
  const Box box = titleBox(title);
  canvas.fillBox(box.x0, box.y0, box.x1, box.y1, kPaper);
  canvas.frameBox(box.x0, box.y0, box.x1, box.y1, kInk);
  canvas.text(box.x0 + 10, box.y0 + 10, title, kInk, 3);
  canvas.text(box.x0 + 10, box.y0 + 42, scaleText, kInk, 2);
  canvas.text(box.x0 + 10, box.y0 + 62, "DEPTHS IN METRES", kInk, 2);
}

void drawTownName(ChartCanvas &canvas, const ChartGrid &grid) {
  double lx, ly, lat, lon, px, py;
  HarbourWorld::townLabel(lx, ly);
  HarbourWorld::toLatLon(lx, ly, lat, lon);
  grid.toPixel(lat, lon, px, py);
  canvas.text(int(px), int(py), "KAVEL", kInk, 3);
}

// A long header line broken before `at` onto an indented continuation line,
// as published charts write their KNP lines.
std::string splitLine(const std::string &line, const std::string &at) {
  // `at` must start with the separating comma, which is dropped because the line break replaces
  // it: `,SK=` ends the first part at SP=UNKNOWN and starts the next with SK=0.0.
  const size_t cut = line.find(at);
  if (cut == std::string::npos) return line;
  return continued(line.substr(0, cut), {line.substr(cut + 1)});
}

HarbourChart makeChart(const std::string &file, const std::string &title, int scale,
                       const ChartGrid &grid, const std::string &projection, double pp,
                       bool polynomials, double roseX, double roseY) {
  HarbourChart c{file, title, scale, grid, {}};
  BapDraft &draft = c.draft;
  // Must agree with IFM/4 below. Four bits reach index 15; the palettes use 1 to 10.
  draft.bitsPerPixel = 4;
  draft.lines = {"! Generated chart of a made-up harbour, for demonstration only",
                "VER/3.0",
                bsbLine(title, grid.width(), grid.height()),
                splitLine(knpLine(scale, "WGS84", projection, pp), ",SK="),
                cedLine("3", "06/01/2024"),
                "OST/1",
                "IFM/4",
                dtmLine(0, 0)};
  for (const std::string &l : paletteLines(harbourPalettes())) draft.lines.push_back(l);
  for (const std::string &l : cornerGeorefLines(grid)) draft.lines.push_back(l);
  // Has an effect on Mercator grids only, since storedPolynomialLines returns nothing for others.
  if (polynomials)
    for (const std::string &l : storedPolynomialLines(grid)) draft.lines.push_back(l);
  draft.image = drawHarbour(grid, title, scale, roseX, roseY);
  return c;
}

ChartGrid mercatorAround(double x, double y, int w, int h, double metresPerPixel) {
  double north, west, south, east;
  // 1600 by 1200 pixels of 5 m around (0, -1500) span x from -4000 to 4000 and y from 1500 down to
  // -4500. Dividing by 2.0 keeps the half pixel of an odd size.
  HarbourWorld::toLatLon(x - w / 2.0 * metresPerPixel, y + h / 2.0 * metresPerPixel, north, west);
  HarbourWorld::toLatLon(x + w / 2.0 * metresPerPixel, y - h / 2.0 * metresPerPixel, south, east);
  return ChartGrid::mercator(w, h, north, south, west, east);
}

}  // namespace

// The first entry is palette index 1, as paletteLines numbers them, so each table must list all
// ten colours in HarbourColour's order.
std::vector<PaletteTable> harbourPalettes() {
  // ink, paper, land, drying, shoal, shallow, medium, magenta, contour, buildings
  return {
      {"RGB", {{0, 0, 0}, {255, 255, 255}, {245, 225, 160}, {150, 190, 120}, {115, 170, 230},
               {160, 200, 240}, {205, 228, 250}, {210, 40, 150}, {110, 110, 110}, {200, 160, 110}}},
      {"DAY", {{0, 0, 0}, {255, 255, 255}, {243, 229, 171}, {160, 198, 130}, {120, 175, 232},
               {166, 205, 242}, {210, 232, 250}, {205, 50, 155}, {115, 115, 115}, {205, 168, 118}}},
      {"DSK", {{0, 0, 0}, {128, 128, 128}, {122, 114, 85}, {80, 99, 65}, {60, 88, 116},
               {83, 102, 121}, {105, 116, 125}, {102, 25, 77}, {58, 58, 58}, {102, 84, 59}}},
      {"NGT", {{70, 70, 70}, {0, 0, 0}, {36, 30, 18}, {20, 32, 16}, {12, 22, 46},
               {8, 16, 36}, {4, 8, 24}, {60, 12, 44}, {40, 40, 40}, {44, 34, 22}}},
  };
}

IndexImage drawHarbour(const ChartGrid &grid, const std::string &title, int scale,
                       double roseX, double roseY) {
  IndexImage image(grid.width(), grid.height(), kPaper);
  const PixelPositions pos(grid);
  std::vector<float> depth;
  // Has to run first: it overwrites each pixel and fills the depths that drawSoundings reads.
  drawSurface(image, pos, depth);
  ChartCanvas canvas(image);
  const double r = std::min(grid.width(), grid.height()) * 0.13;
  const double cx = grid.width() * roseX, cy = grid.height() * roseY;
  // Extends 24 pixels above the circle to take in the N, which starts 20 above it.
  const Box rose{int(cx - r), int(cy - r - 24), int(cx + r), int(cy + r)};
  drawSoundings(canvas, image, depth, {rose, titleBox(title)});
  drawTownName(canvas, grid);
  drawCompassRose(canvas, cx, cy, r);
  drawTitle(canvas, title, scale);
  // Comes last so that the frame covers anything that reaches into the outer 12 pixels.
  drawBorder(canvas, image, pos);
  return image;
}

std::vector<HarbourChart> harbourCharts() {
  std::vector<HarbourChart> charts;
  // Scale and pixel size go together at 0.1 mm a pixel: 50000 with 5.0 m, 15000 with 1.5 m. The
  // projection parameter is a latitude for Mercator but the central meridian for Transverse
  // Mercator.
  charts.push_back(makeChart("kavel_approaches.BAP", "KAVEL APPROACHES", 50000,
                             mercatorAround(0, -1500, 1600, 1200, 5.0), "MERCATOR",
                             HarbourWorld::kLat0, false, 0.18, 0.78));
  charts.push_back(makeChart("kavel_harbour.BAP", "KAVEL HARBOUR", 15000,
                             mercatorAround(0, -450, 1400, 1000, 1.5), "MERCATOR",
                             HarbourWorld::kLat0, true, 0.5, 0.8));
  double lat, lon;
  HarbourWorld::toLatLon(0, -90, lat, lon);
  const double centralMeridian = HarbourWorld::kLon0 + 0.05;
  charts.push_back(makeChart("kavel_inner.BAP", "KAVEL INNER HARBOUR", 5000,
                             ChartGrid::transverseMercator(1200, 900, lat, lon, centralMeridian, 0.5),
                             "TRANSVERSE MERCATOR", centralMeridian, false, 0.33, 0.68));
  return charts;
}

bool writeHarbourCharts(const std::string &dir, std::vector<std::string> &written,
                        std::string &error) {
  // The charts are all drawn before the first is written. A failed write stops the loop, and the
  // paths and files finished until then stay.
  for (const HarbourChart &c : harbourCharts()) {
    const std::string path = dir + "/" + c.fileName;
    if (!writeBap(path, c.draft)) {
      error = "cannot write " + path;
      return false;
    }
    written.push_back(path);
  }
  return true;
}

}  // namespace bapfix
