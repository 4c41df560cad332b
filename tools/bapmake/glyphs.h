// A 5 x 7 pixel font for the lettering of generated charts.
#pragma once

#include <cstdint>

namespace bapfix {

// Seven rows of five bits (bit 4 is the leftmost pixel) for the upper-case
// letters, digits, blank, '.', ':', '-' and '/'; null for anything else.
const uint8_t *glyphRows(char c);

}  // namespace bapfix
