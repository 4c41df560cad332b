/*
 * GDAL's command-line tools draw one chart on a view's pixel grid, and the result comes back as
 * one colour index per pixel. ViewGrid supplies the projection and the pixel-to-plane mapping,
 * which warpedIndices hands to GDAL as a world file and viewPositions uses to turn view pixels
 * into longitude and latitude.
 */
#include "view_reference.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "command_run.h"
#include "file_text.h"

namespace quiltref {
namespace {

constexpr double kDeg = M_PI / 180;

// Seventeen significant digits bring a double back unchanged.
std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

bool run(const std::string &command) { return kavtest::runCommand(command).status == 0; }

}  // namespace

// Centred on the view's own longitude, so the centre's easting is 0 and plane() needs only its
// northing.
std::string ViewGrid::mercator() const {
  return "+proj=merc +lon_0=" + number(lon) + " +k_0=0.9996 +ellps=WGS84 +units=m +no_defs";
}

XY ViewGrid::plane(double x, double y, double northing) const {
  // Pixels right and down of the centre, turned back by the rotation, are
  // plane metres east and south.
  const double c = std::cos(rotation * kDeg), s = std::sin(rotation * kDeg);
  // At rotation 90 and ppm 0.1, a pixel 10 right of the centre has dx 10 and dy 0, so it lies 100
  // m south.
  const double dx = x - width / 2.0, dy = y - height / 2.0;
  const double east = (dx * c - dy * s) / ppm, south = (dx * s + dy * c) / ppm;
  return {east, northing - south};
}

double centreNorthing(const ViewGrid &v) {
  const std::vector<XY> p = kavtest::projTransform(kavtest::kWgs84LonLat, v.mercator(), {{v.lon, v.lat}});
  return p.empty() ? NAN : p[0].y;
}

std::vector<uint8_t> warpedIndices(const TwinChart &chart, const ViewGrid &v,
                                   const std::string &dir) {
  const double n = centreNorthing(v);
  if (!std::isfinite(n)) return {};
  const std::string tif = dir + "/reference.tif", raw = dir + "/reference.raw";
  // Every chart warped in this folder reuses these names, so calls must not overlap.
  std::remove(tif.c_str());
  std::remove(raw.c_str());
  if (!run("gdal_create -q -of GTiff -outsize " + std::to_string(v.width) + " " +
           std::to_string(v.height) + " -bands 1 -ot Byte -burn 255 -a_nodata 255 -a_srs '" + v.mercator() +
           "' '" + tif + "' 2>/dev/null"))
    return {};
  // The world file: per pixel east and north steps, then the first pixel's centre.
  const XY origin = v.plane(0.5, 0.5, n), right = v.plane(1.5, 0.5, n), down = v.plane(0.5, 1.5, n);
  // Written after the raster exists and closed before gdalwarp runs, which warps into that raster
  // and so takes the view's rotated grid from here.
  std::ofstream(dir + "/reference.tfw") << number(right.x - origin.x) << "\n"
                                        << number(right.y - origin.y) << "\n"
                                        << number(down.x - origin.x) << "\n"
                                        << number(down.y - origin.y) << "\n"
                                        << number(origin.x) << "\n"
                                        << number(origin.y) << "\n";
  // Nearest sampling keeps palette indices whole, as a blend of two would name an unrelated
  // colour. Pixels outside the cutline keep the 255 burnt in above.
  if (!run("gdalwarp -q -r near -order 1 -dstnodata 255 -cutline '" + chart.cutline + "' '" + chart.kap + "' '" +
           tif + "' 2>/dev/null") ||
      !run("gdal_translate -q -of ENVI '" + tif + "' '" + raw + "' 2>/dev/null"))
    return {};
  const std::string bytes = kavtest::readFile(raw);
  if (bytes.size() != size_t(v.width) * size_t(v.height)) return {};
  // GDAL counts the palette from 0, the chart from 1.
  std::vector<uint8_t> indices;
  // A raw 0 becomes 1 and 4 becomes 5, while 255 becomes 0, meaning no chart here.
  for (const char b : bytes) indices.push_back(uint8_t(b) == 255 ? 0 : uint8_t(uint8_t(b) + 1));
  return indices;
}

std::vector<XY> viewPositions(const ViewGrid &v, const std::vector<XY> &viewPoints) {
  const double n = centreNorthing(v);
  std::vector<XY> plane;
  for (const XY &p : viewPoints) plane.push_back(v.plane(p.x, p.y, n));
  return kavtest::projTransform(v.mercator(), kavtest::kWgs84LonLat, plane);
}

}  // namespace quiltref
