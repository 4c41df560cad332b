// The chart's extent from its coverage polygon, moved across the 180 degree
// meridian when its longitudes lie across it.
#include "chart_model.h"
#include "model_steps.h"
#include "date_line.h"

// Coverage tables hold latitude, longitude pairs, so the longitudes sit at the odd indices.
std::vector<double> chartLongitudes(const ChartModel &m) {
  std::vector<double> lons;
  for (const ReferencePoint &p : m.ref_points) lons.push_back(p.lonr);
  for (const std::vector<float> &table : m.covr_tables)
    for (size_t k = 1; k < table.size(); k += 2) lons.push_back(table[k]);
  return lons;
}

// Needs at least one coverage table and may rewrite its longitudes. Returns false, with the extent
// unset, when east and west differ in sign and there are no REF points.
bool computeExtent(ChartModel &m) {
  std::vector<float> &table = m.covr_tables[0];
  const size_t n = table.size() / 2;
  float east = -360, west = 360, north = -90, south = 90;
  auto widen = [&](bool moveWest) {
    east = -360, west = 360, north = -90, south = 90;
    for (size_t k = 0; k < n; k++) {
      float &lon = table[2 * k + 1];
      // Writes through to the table: 179 and -179 become 179 and 181, so west stays below east.
      if (moveWest && lon < 0) lon += 360;
      const float lat = table[2 * k];
      if (lon > east) east = lon;
      if (lon < west) west = lon;
      if (lat > north) north = lat;
      if (lat < south) south = lat;
    }
  };
  widen(false);

  // Opposite signs also occur at Greenwich, as with -5 and 5, so the date line test decides.
  if (east * west < 0) {
    if (m.ref_points.empty()) return false;
    if (crossesDateLine(chartLongitudes(m))) widen(true);
  }

  if (east < -180 && west < -180) {
    east += 360;
    west += 360;
    for (size_t k = 0; k < n; k++) table[2 * k + 1] += 360;
  }
  m.lat_min = south;
  m.lat_max = north;
  m.lon_min = west;
  m.lon_max = east;
  return true;
}
