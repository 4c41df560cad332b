// The viewer's measure between two positions: the distance and the true
// bearing of the rhumb line, the course a boat steers from one to the other
// (Mercator sailing on the WGS 84 ellipsoid).
#pragma once

#include <string>

namespace kavhost {

struct Leg {
  double metres = 0;
  double bearing = 0;  // degrees true, 0 to 360
};

Leg rhumbLeg(double lat1, double lon1, double lat2, double lon2);
// "850 m 045°T" below a nautical mile, "2.37 NM 312°T" from one up.
std::string legText(const Leg &leg);

}  // namespace kavhost
