// Where a chart has pixels: its coverage tables, as the plotter reads them
// through the chart interface to outline charts and pick one for a position.
#pragma once

#include <vector>

#include "ocpn_plugin.h"

namespace kavhost {

struct GeoPoint {
  double lat, lon;
};
using GeoPolygon = std::vector<GeoPoint>;

std::vector<GeoPolygon> coveragePolygons(PlugInChartBase &chart);
// Even-odd rule; longitudes one turn apart are the same place, since a chart
// across 180 degrees keeps its longitudes above 180.
bool polygonContains(const GeoPolygon &polygon, double lat, double lon);
bool chartCovers(PlugInChartBase &chart, double lat, double lon);

}  // namespace kavhost
