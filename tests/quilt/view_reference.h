// The independent picture of a view: its grid is PROJ's Mercator ("+proj=merc
// +k_0=0.9996 +ellps=WGS84" about the view's centre longitude) at ppm pixels
// per plane metre, turned by the hand-written rotation below; each chart is
// put onto that grid by GDAL's gdalwarp with nearest sampling, cut to its
// coverage polygon.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "proj_points.h"
#include "twin_charts.h"

namespace quiltref {

using kavtest::XY;

struct ViewGrid {
  double lat = 0, lon = 0, ppm = 0;
  double rotation = 0;  // degrees the view's up lies clockwise of north
  int width = 0, height = 0;

  std::string mercator() const;
  // Plane coordinates of view coordinates (pixel (i, j) has its centre at
  // (i + 0.5, j + 0.5)), from the centre's plane northing.
  XY plane(double x, double y, double centreNorthing) const;
};

// The Mercator northing of the view's centre, by PROJ; NaN when it fails.
double centreNorthing(const ViewGrid &v);

// The chart's palette indices on the view's grid, row by row: 0 where the
// chart has no pixel. Empty when GDAL fails; `dir` takes the work files.
std::vector<uint8_t> warpedIndices(const TwinChart &chart, const ViewGrid &v,
                                   const std::string &dir);

// WGS 84 longitude and latitude of view points, by PROJ.
std::vector<XY> viewPositions(const ViewGrid &v, const std::vector<XY> &viewPoints);

}  // namespace quiltref
