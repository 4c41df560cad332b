/*
 * Reads the P2 and P3 values of a header's KNQ line into a StandardParallels. The key scan notes
 * which values are usable, and only then are they packed, so first is filled whenever count is
 * above 0.
 */
#include "projection_lines.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "bsb_keys.h"
#include "bsb_lines.h"

namespace {

struct ParallelKey {
  const char *key;
  int valueCount;
};
constexpr ParallelKey kParallelKeys[] = {{"P2", 1}, {"P3", 1}};

// A latitude written as a whole token.
bool latitude(std::string_view token, double *value) {
  const std::string text(token);
  char *stop = nullptr;
  const double v = std::strtod(text.c_str(), &stop);
  // Refuses an empty token, trailing text such as 45N, and the poles. The negated comparison also
  // turns away NaN, which fails every comparison.
  if (stop == text.c_str() || *stop != '\0' || !(std::fabs(v) < 90)) return false;
  *value = v;
  return true;
}

}  // namespace

StandardParallels standardParallels(std::string_view headerText) {
  StandardParallels p;
  for (const std::string &line : kav::bsb::logicalLines(headerText)) {
    if (line.compare(0, 4, "KNQ/") != 0) continue;
    // The first value of each key counts, even when it is no latitude.
    bool seen[2] = {}, have[2] = {};
    double value[2] = {};
    kav::bsb::scanKeys(line, "/,=", kParallelKeys,
                       [&](const ParallelKey &k, const std::string_view *values, int) {
                         const int i = k.key[1] == '2' ? 0 : 1;
                         if (seen[i]) return;
                         seen[i] = true;
                         have[i] = latitude(values[0], &value[i]);
                       });
    const bool haveFirst = have[0], haveSecond = have[1];
    const double first = value[0], second = value[1];
    if (haveFirst) p.first = first, p.count = 1;
    // A usable P3 without a usable P2 moves into first with count 1, because conicPlane reads
    // second only when count is 2.
    if (haveSecond) {
      if (p.count == 1)
        p.second = second, p.count = 2;
      else
        p.first = second, p.count = 1;
    }
    break;
  }
  return p;
}
