// The made-up harbour the demo charts show: coastline, an inlet with a
// basin, a breakwater and a quay, an island, a shoal and a dredged channel,
// and a small town. Every chart of the set draws the same world, so the
// charts agree wherever they overlap.
#pragma once

namespace bapfix {

class HarbourWorld {
 public:
  static constexpr double kLat0 = 44.10;   // the basin
  static constexpr double kLon0 = -28.60;

  enum class Surface { Land, Building, Water };
  struct Point {
    Surface surface;
    double depth;  // metres below chart datum; 0 on land
  };

  // Local metres east and north of the basin, and back.
  static void toLocal(double lat, double lon, double &x, double &y);
  static void toLatLon(double x, double y, double &lat, double &lon);

  static Point at(double x, double y);
  // A position of the town's name label, in local metres.
  static void townLabel(double &x, double &y) {
    x = -1350;
    y = 640;
  }
};

}  // namespace bapfix
