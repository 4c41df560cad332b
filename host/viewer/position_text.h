// A position as the status bar shows it.
#pragma once

#include <string>

namespace kavhost {

enum class PositionStyle { DegreesMinutes, DecimalDegrees };

// "41°00.000′S 173°24.280′E", or "41.00000°S 173.40467°E".
std::string formatPosition(double lat, double lon, PositionStyle style);

}  // namespace kavhost
