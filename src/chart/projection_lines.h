// The standard parallels of a conic chart, from the projection lines of its
// header text (KNQ's P2 and P3), which the header record does not carry.
#pragma once

#include <string>

struct StandardParallels {
  int count = 0;  // 0, 1 or 2 parallels found
  double first = 0, second = 0;
};

// Reads at most the header's first 64 KiB (up to its 0x1A); an unreadable
// file or unknown values give no parallels.
StandardParallels readStandardParallels(const std::string &path);
