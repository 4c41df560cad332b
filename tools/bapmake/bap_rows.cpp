/*
 * Packs palette rows into the chart's run-length bytes, most significant part first. encodeRow
 * writes the row number, hands each stretch of equal pixels to appendRun, then closes the row with
 * a zero byte unless told not to.
 */
#include "bap_rows.h"

namespace bapfix {

void appendVarint(std::vector<uint8_t> &out, uint32_t value) {
  int groups = 1;
  while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
  for (int g = groups - 1; g >= 0; --g) {
    uint8_t b = (value >> (7 * g)) & 0x7F;
    if (g > 0) b |= 0x80;
    out.push_back(b);
  }
}

void appendRun(std::vector<uint8_t> &out, int colour, uint32_t length, int bits) {
  const uint32_t value = length - 1;
  const int firstBits = 7 - bits;
  // With 4 colour bits the first byte keeps 3 for the length: 20 pixels of colour 2 give value 19,
  // one extra byte, and 0x90 0x13. The 64-bit shift is needed because the shift can pass 31.
  int extra = 0;
  while (extra < 5 && (uint64_t(value) >> (firstBits + 7 * extra)) != 0) ++extra;
  if (extra == 0 && colour == 0 && value == 0) extra = 1;
  uint8_t first = uint8_t((colour & ((1 << bits) - 1)) << firstBits);
  first |= uint8_t((uint64_t(value) >> (7 * extra)) & ((1u << firstBits) - 1));
  if (extra > 0) first |= 0x80;
  out.push_back(first);
  for (int k = extra - 1; k >= 0; --k) {
    uint8_t b = (value >> (7 * k)) & 0x7F;
    if (k > 0) b |= 0x80;
    out.push_back(b);
  }
}

std::vector<uint8_t> encodeRow(const uint8_t *pixels, int width, uint32_t rowNumber,
                               int bits, const RowEncoding &options) {
  std::vector<uint8_t> out;
  appendVarint(out, rowNumber);
  const int end = (options.stopAt >= 0 && options.stopAt < width) ? options.stopAt : width;
  int x = 0;
  while (x < end) {
    int n = 1;
    while (x + n < end && pixels[x + n] == pixels[x] &&
           (options.maxRun <= 0 || n < options.maxRun))
      ++n;
    appendRun(out, pixels[x], uint32_t(n), bits);
    x += n;
  }
  if (!options.omitTerminator) out.push_back(0x00);
  return out;
}

}  // namespace bapfix
