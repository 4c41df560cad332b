// What the host knows of a chart without keeping it open: the answers of its
// header-only initialisation, enough to pick candidates for a view, order
// them by detail, outline them and tell whether one covers a position.
#pragma once

#include <string>
#include <vector>

#include <wx/datetime.h>

#include "chart_coverage.h"
#include "ocpn_plugin.h"

namespace kavhost {

struct GeoBox {
  double south, north, west, east;  // degrees; east may pass 180
};

struct ChartFacts {
  std::string path;
  std::string name;
  int nativeScale = 0;
  wxDateTime edition;
  GeoBox extent{0, 0, 0, 0};
  std::vector<GeoPolygon> coverage;
  // The normal scale range as denominators, at the quilt rule's canvas.
  double scaleMin = 0, scaleMax = 0;
};

// The facts of a chart that answers at least as far as a header-only Init.
ChartFacts readChartFacts(const std::string &path, PlugInChartBase &chart);
bool factsCover(const ChartFacts &facts, double lat, double lon);
// The smaller native scale denominator first, then the later edition, then
// the path: the quilt rule's order of detail.
bool moreDetailed(const ChartFacts &a, const ChartFacts &b);

}  // namespace kavhost
