// Run-length coding of one raster row in the BSB style the charts use.
#pragma once

#include <cstdint>
#include <vector>

namespace bapfix {

struct RowEncoding {
  // Pixels [0, stopAt) are coded; the terminator follows. -1 codes the whole row.
  int stopAt = -1;
  // Longest run written as one run; 0 leaves runs as long as the data allows.
  int maxRun = 0;
  // Leave the 0x00 terminator off (a row whose last run ends the row bytes).
  bool omitTerminator = false;
};

// The row number as 7-bit groups, most significant first, bit 7 set on all
// but the last byte.
void appendVarint(std::vector<uint8_t> &out, uint32_t value);

// One run of `length` pixels (>= 1) of `colour` with `bits` colour bits.
// A one-pixel run of colour 0 would be the terminator byte, so it is written
// with one continuation byte instead.
void appendRun(std::vector<uint8_t> &out, int colour, uint32_t length, int bits);

// The whole row: row number, runs, terminator.
std::vector<uint8_t> encodeRow(const uint8_t *pixels, int width, uint32_t rowNumber,
                               int bits, const RowEncoding &options = {});

}  // namespace bapfix
