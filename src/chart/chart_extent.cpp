// ComputeExtentFromPly: the chart's extent from its coverage polygon, moved
// across the 180 degree meridian when the REF points show it crosses there.
#include <cmath>

#include "chart_xtr1.h"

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

  if (east * west < 0) {
    if (m_ref_points.empty()) return false;
    auto nearest = [&](float lat, float lon) {
      double best = 360;
      size_t found = 0;
      for (size_t k = 0; k < m_ref_points.size(); k++) {
        const double dlat = m_ref_points[k].latr - lat, dlon = m_ref_points[k].lonr - lon;
        const double d = sqrt(dlat * dlat + dlon * dlon);
        if (d < best) best = d, found = k;
      }
      return found;
    };
    const size_t ne = nearest(north, east);
    const size_t sw = nearest(south, west);
    if (m_ref_points[sw].xr > m_ref_points[ne].xr) widen(true);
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
