// Positions converted by PROJ through GDAL's gdaltransform: the independent
// reference for projections, datum shifts and chart placement.
#pragma once

#include <string>
#include <vector>

namespace kavtest {

struct XY {
  double x, y;
};

// Runs "gdaltransform OPTIONS" on the points (x y each; longitude, latitude
// for geographic systems). Empty when the program fails or does not answer
// every point.
std::vector<XY> gdalTransform(const std::string &options, const std::vector<XY> &points);

// gdaltransform between two coordinate systems given in PROJ terms.
std::vector<XY> projTransform(const std::string &from, const std::string &to,
                              const std::vector<XY> &points);

// "+proj=longlat +datum=WGS84": WGS 84 longitude and latitude.
extern const char *const kWgs84LonLat;

}  // namespace kavtest
