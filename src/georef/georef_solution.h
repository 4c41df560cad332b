// A chart's REF points and its internally fitted georeference.
#pragma once

#include <vector>

// One REF line of a chart header.
struct ReferencePoint {
  int x_valid, y_valid;
  float xr, yr;          // chart pixel
  double latr, lonr;     // position, degrees: a float would move it by a metre near 180
  float lonerr, laterr;  // check errors, degrees
};

// Data points and the four polynomials fitted between chart pixels and
// projected metres (first order), or for a conic chart between chart pixels
// and (phased) longitude and latitude, held in east and north (up to cubic).
struct GeorefSolution {
  int status = 0;  // 1 once a solution was computed
  int count = 0;   // number of data points
  std::vector<double> px, py, east, north;
  double pix_to_east[12] = {}, pix_to_north[12] = {}, world_to_px[12] = {}, world_to_py[12] = {};
  // Pixel x/y of the REF points with the largest and smallest longitude/latitude.
  int px_at_east_max = 0, py_at_north_max = 0, px_at_east_min = 0, py_at_north_min = 0;
  // Projected (largest latitude, largest longitude) and (smallest, smallest).
  double east_max = 0, east_min = 0, north_max = 0, north_min = 0;
};
