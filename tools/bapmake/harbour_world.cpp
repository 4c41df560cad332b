/*
 * Defines the made-up harbour as formulas over local metres, so a point gives the same answer
 * whichever chart asks. at() first decides land from the coast curve, the island and two boxes,
 * then shapes the depth in steps whose order matters.
 */
#include "harbour_world.h"

#include <algorithm>
#include <cmath>

namespace bapfix {
namespace {

constexpr double kMetresPerDegreeLat = 110574.0;
constexpr double kMetresPerDegreeLonAtEquator = 111320.0;
constexpr double kDeg = 0.017453292519943295;

// Land lies above this y. The last term cuts the inlet: at x = 0 it lifts the coast by 1500 m to
// about 427, and at 520 m to either side the lift has dropped to 1/e of that.
double coastY(double x) {
  return -1200 + 260 * std::sin(x / 830) + 110 * std::sin(x / 270 + 1.3) +
         55 * std::sin(x / 97 + 0.4) + 1500 * std::exp(-(x / 520) * (x / 520));
}

bool inBox(double x, double y, double x0, double x1, double y0, double y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

double islandEdgeDistance(double x, double y) {
  const double dx = x - 2300, dy = y + 2600;
  const double theta = std::atan2(dy, dx);
  const double radius = 320 + 60 * std::sin(3 * theta) + 30 * std::sin(7 * theta + 1);
  return std::sqrt(dx * dx + dy * dy) - radius;
}

bool isBuilding(double x, double y) {
  const double dx = x, dy = y - 500;
  // Also keeps i within -14 to 13 and j within -6 to 20, so the int products in the hash below do
  // not overflow.
  if (dx * dx + dy * dy > 850.0 * 850.0 || y < coastY(x) + 40) return false;
  // floor keeps the 48 m blocks and 17 m streets regular west of zero: x = -10 gives i = -1 and fx
  // = 55, a street.
  const int i = int(std::floor(x / 65)), j = int(std::floor(y / 65));
  const double fx = x - i * 65.0, fy = y - j * 65.0;
  if (fx > 48 || fy > 48) return false;
  const unsigned h = unsigned(i * 73856093) ^ unsigned(j * 19349663);
  return h % 3 != 0;
}

}  // namespace

void HarbourWorld::toLocal(double lat, double lon, double &x, double &y) {
  // The cosine is taken at kLat0, not at the point, so that toLatLon can undo this exactly but for
  // rounding.
  x = (lon - kLon0) * kMetresPerDegreeLonAtEquator * std::cos(kLat0 * kDeg);
  y = (lat - kLat0) * kMetresPerDegreeLat;
}

void HarbourWorld::toLatLon(double x, double y, double &lat, double &lon) {
  lon = kLon0 + x / (kMetresPerDegreeLonAtEquator * std::cos(kLat0 * kDeg));
  lat = kLat0 + y / kMetresPerDegreeLat;
}

HarbourWorld::Point HarbourWorld::at(double x, double y) {
  const double island = islandEdgeDistance(x, y);
  const bool breakwater = inBox(x, y, -900, -150, -965, -935);
  const bool quay = inBox(x, y, 40, 75, -260, 120);
  if (y > coastY(x) || island < 0 || breakwater || quay)
    return {isBuilding(x, y) ? Surface::Building : Surface::Land, 0};
  // Shelving from the shore, levelling out towards 45 m offshore.
  double depth = 45 * (1 - std::exp(-(coastY(x) - y) / 2000)) +
                 2.5 * std::sin(x / 700) * std::sin(y / 530) * (1 - std::exp(-(coastY(x) - y) / 900));
  depth = std::min(depth, island / 35);
  depth -= 9 * std::exp(-((x + 2200) * (x + 2200) + (y + 3000) * (y + 3000)) / (600.0 * 600.0));
  // Comes after the island and the shoal so that neither makes the channel shallower. At (0, 140)
  // the shelf gives about 6.0 m, raised here to 7.5.
  if (std::fabs(x) < 70 && y < 150) depth = std::max(depth, 7.5);
  // The lower limit keeps water above 0, the value that marks land.
  return {Surface::Water, std::clamp(depth, 0.1, 40.0)};
}

}  // namespace bapfix
