// Test charts whose pixel grid lies on a projection plane given in PROJ
// terms, turned by the chart's skew. Where each pixel lies on the earth
// comes from PROJ (through gdaltransform), never from the engine's formulas.
#pragma once

#include <string>
#include <vector>

#include "bap_writer.h"
#include "proj_points.h"

namespace placement {

using kavtest::XY;

struct PlaneChart {
  std::string projection;  // the chart's PR text
  std::string proj;        // the same plane for PROJ
  double projectionParameter = 0;
  int width = 1000, height = 800;
  int scale = 20000;  // at 254 pixels per inch: scale / 10000 plane metres per pixel
  double skew = 0;    // degrees: the chart's top points this far clockwise from north
  double centreLat = 0, centreLon = 0;
  std::string datum = "WGS 84";
  std::vector<std::string> extraLines;  // DTM, CPH and the like

  double metresPerPixel() const { return scale * 0.0254 / 254; }
};

// A chart on WGS 84's Mercator plane (true scale at the equator), centred
// and turned as given.
PlaneChart mercatorPlane(int width, int height, int scale, double skew, double lat, double lon);

// Longitude and latitude (WGS 84 as PROJ sees the plane) of chart pixels.
std::vector<XY> lonLatOfPixels(const PlaneChart &chart, const std::vector<XY> &pixels);
// Chart pixels of longitudes and latitudes.
std::vector<XY> pixelsOfLonLat(const PlaneChart &chart, const std::vector<XY> &lonLat);

// A cols x rows grid of pixels spread over the chart's interior, a tenth of
// the chart in from each edge.
std::vector<XY> interiorPixels(int width, int height, int cols, int rows);

// The chart file: REF points at the given pixels, a PLY polygon on the
// corners, and with `storedPolynomials` first-order WPX/WPY/PWX/PWY sets
// fitted by least squares to a grid of PROJ positions.
bapfix::BapDraft planeDraft(const PlaneChart &chart, const std::vector<XY> &refPixels,
                            bool storedPolynomials);

// Pixels at the four corners and, with `extra` > 0, an extra x extra grid
// inside them.
std::vector<XY> refGrid(int width, int height, int extra);

}  // namespace placement
