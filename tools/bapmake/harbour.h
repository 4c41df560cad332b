// The demo's chart set: the made-up harbour at three scales, drawn so that
// it reads as a chart (coastline, land and water tints, depth areas and
// contours, soundings, a compass rose, a graduated border and a title).
#pragma once

#include <string>
#include <vector>

#include "bap_writer.h"

namespace bapfix {

struct HarbourChart {
  std::string fileName;  // e.g. "kavel_approaches.BAP"
  std::string title;
  int scale = 0;
  ChartGrid grid;
  BapDraft draft;
};

// Approaches 1:50,000 (Mercator), harbour 1:15,000 (Mercator with stored
// polynomials), inner harbour 1:5,000 (Transverse Mercator).
std::vector<HarbourChart> harbourCharts();

// Colour indices of the harbour palettes.
enum HarbourColour : uint8_t {
  kInk = 1,
  kPaper,
  kLand,
  kDrying,
  kShoal,
  kShallow,
  kMedium,
  kMagenta,
  kContour,
  kBuilding
};
std::vector<PaletteTable> harbourPalettes();

// Draws the chart's image on its grid, the compass rose centred at the
// given fractions of the width and height.
IndexImage drawHarbour(const ChartGrid &grid, const std::string &title, int scale, double roseX,
                       double roseY);

// Writes every chart of the set into `dir` (which must exist); the written
// paths are appended to `written`.
bool writeHarbourCharts(const std::string &dir, std::vector<std::string> &written,
                        std::string &error);

}  // namespace bapfix
