// The standard parallels of a conic chart, from the KNQ line of its header
// text (P2 and P3), which the header record does not carry.
#pragma once

#include <string_view>

struct StandardParallels {
  int count = 0;  // 0, 1 or 2 parallels found
  double first = 0, second = 0;
};

// The parallels of the header text's first KNQ line; unknown values give
// none.
StandardParallels standardParallels(std::string_view headerText);
