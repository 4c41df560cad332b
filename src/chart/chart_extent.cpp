// ComputeExtentFromPly: the chart's extent from its coverage polygon, moved
// across the 180 degree meridian when its longitudes lie across it.
#include "chart_xtr1.h"
#include "date_line.h"

// Needs m_covr_tables[0] to exist. May rewrite its longitudes, so that the coverage and the extent
// stay in the same range.
bool ChartXTR1::ComputeExtentFromPly() {
  std::vector<float> &table = m_covr_tables[0];
  const size_t n = table.size() / 2;
  float east = -360, west = 360, north = -90, south = 90;
  auto widen = [&](bool moveWest) {
    east = -360, west = 360, north = -90, south = 90;
    for (size_t k = 0; k < n; k++) {
      float &lon = table[2 * k + 1];
      if (moveWest && lon < 0) lon += 360;
      const float lat = table[2 * k];
      if (lon > east) east = lon;
      if (lon < west) west = lon;
      if (lat > north) north = lat;
      if (lat < south) south = lat;
    }
  };
  widen(false);

  // Longitudes of both signs lie across either Greenwich or 180 degrees; the extent alone cannot
  // tell which, so the REF points are needed too.
  if (east * west < 0) {
    if (m_ref_points.empty()) return false;
    // With 179 and -179 the second pass makes the table 179 and 181, and the extent 2 degrees wide
    // instead of 358.
    if (crossesDateLine(chartLongitudes())) widen(true);
  }

  if (east < -180 && west < -180) {
    east += 360;
    west += 360;
    for (size_t k = 0; k < n; k++) table[2 * k + 1] += 360;
  }
  m_lat_min = south;
  m_lat_max = north;
  m_lon_min = west;
  m_lon_max = east;
  return true;
}

std::vector<double> ChartXTR1::chartLongitudes() const {
  std::vector<double> lons;
  for (const ReferencePoint &p : m_ref_points) lons.push_back(p.lonr);
  for (const std::vector<float> &table : m_covr_tables)
    for (size_t k = 1; k < table.size(); k += 2) lons.push_back(table[k]);
  return lons;
}
