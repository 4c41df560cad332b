// Ready-made georeferenced test charts: header, palettes, REF points, PLY
// polygon and a patterned image consistent with one Mercator grid.
#pragma once

#include <string>
#include <vector>

#include "chart_grid.h"

namespace bapfix {

struct BapDraft;

struct Rgb {
  int r, g, b;
};

// One colour table: the entries for indices 1..n of one tag.
struct PaletteTable {
  std::string tag;  // RGB, DAY, DSK, NGT, ...
  std::vector<Rgb> colours;
};

struct MercatorChartOptions {
  int width = 640;
  int height = 480;
  double north = 50.40, south = 50.30, west = -4.20, east = -4.05;
  int scale = 0;  // 0: derived from the ground size of a pixel at 254 pixels per inch
  std::string name = "FIXTURE CHART";
  int bitsPerPixel = 4;
  std::string datum = "WGS84";
  bool storedPolynomials = false;  // WPX/WPY/PWX/PWY fitted to the grid
};

// The palettes every generated chart carries: RGB, DAY, DSK and NGT, each with
// `count` entries (count <= 2^bits - 1).
std::vector<PaletteTable> standardPalettes(int count);
// The colour index the patterned image has at (x, y): 1..count, changing
// every few pixels in both directions so decoding errors show.
int patternIndex(int x, int y, int count);

// Four REF points at the raster's corners and a PLY polygon on the same
// corners, all from the grid.
std::vector<std::string> cornerGeorefLines(const ChartGrid &grid);
// WPX/WPY/PWX/PWY: cubic polynomials between (lon, lat) and chart pixels that
// reproduce the grid to a small fraction of a pixel. Empty for a grid they
// cannot describe (only Mercator grids have separable axes).
std::vector<std::string> storedPolynomialLines(const ChartGrid &grid);
// Palette lines for the given tables.
std::vector<std::string> paletteLines(const std::vector<PaletteTable> &tables);
// The scale denominator of a grid at 254 pixels per inch.
int nativeScale(const ChartGrid &grid);

BapDraft makeMercatorChart(const MercatorChartOptions &options = {});
ChartGrid gridOf(const MercatorChartOptions &options);

}  // namespace bapfix
