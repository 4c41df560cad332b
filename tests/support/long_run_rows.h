// Raster rows of a few long runs, coded byte by byte as the chart format lays
// them out (not by the fixture writer), for charts far wider than any image a
// test could hold: a few bytes a run, whatever the width.
#pragma once

#include <cstdint>
#include <vector>

namespace kavtest {

// Row number (7 bits a byte, the high groups first with bit 7 set), `runs`
// runs that split `width` pixels (up to 2^24) evenly, run k in colour
// `firstColour` + k % 2, each with 4 colour bits and three continuation
// bytes, and the 0x00 terminator.
inline void appendLongRunsRow(std::vector<uint8_t> &out, uint32_t rowNumber, uint32_t width,
                              int firstColour, uint32_t runs = 1) {
  for (int shift = 21; shift > 0; shift -= 7)
    if (rowNumber >> shift) out.push_back(uint8_t(0x80 | ((rowNumber >> shift) & 0x7F)));
  out.push_back(uint8_t(rowNumber & 0x7F));
  for (uint32_t k = 0; k < runs; ++k) {
    const uint32_t length = width / runs + (k + 1 == runs ? width % runs : 0);
    const uint32_t v = length - 1;
    const int colour = firstColour + int(k % 2);
    out.push_back(uint8_t(0x80 | (colour & 0x0F) << 3 | (v >> 21)));
    out.push_back(uint8_t(0x80 | ((v >> 14) & 0x7F)));
    out.push_back(uint8_t(0x80 | ((v >> 7) & 0x7F)));
    out.push_back(uint8_t(v & 0x7F));
  }
  out.push_back(0x00);
}

}  // namespace kavtest
