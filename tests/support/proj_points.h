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

// The rhumb line between two WGS 84 positions (longitude, latitude) from
// PROJ's values: its bearing from their Mercator plane coordinates (rhumb
// lines are straight there); its length from the meridian arc between
// their latitudes (the northing of a Transverse Mercator with k 1 on that
// meridian) over the cosine of the bearing, or along a parallel from the
// parallel's radius (the distance from the axis of PROJ's geocentric
// coordinates). NaN when PROJ fails.
struct RhumbLine {
  double metres, bearing;
};
RhumbLine projRhumb(const XY &from, const XY &to);

// "+proj=longlat +datum=WGS84": WGS 84 longitude and latitude.
extern const char *const kWgs84LonLat;

}  // namespace kavtest
