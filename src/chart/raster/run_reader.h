// Reading the run-length coding of one stored row, never past its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace raster_runs {

// Offset of the first run: the row number (7 bits per byte, bit 7 set on all
// but the last) is skipped.
inline size_t skipRowNumber(const uint8_t *bytes, size_t size) {
  size_t p = 0;
  while (p < size && (bytes[p] & 0x80)) ++p;
  return p < size ? p + 1 : size;
}

// Whether the stored row number is that of row `row`: charts number their
// rows from 0 or from 1, so either agrees. A number cut off by the row's end
// disagrees.
inline bool rowNumberAgrees(const uint8_t *bytes, size_t size, int row) {
  uint64_t value = 0;
  for (size_t p = 0; p < size; ++p) {
    value = value * 128 + (bytes[p] & 0x7F);
    if (value > uint64_t(row) + 1) return false;
    if (!(bytes[p] & 0x80)) return value == uint64_t(row) || value == uint64_t(row) + 1;
  }
  return false;
}

// The run at `p`: its pixel count, with `p` moved past its bytes. Zero when
// the run's bytes would run past the end of the row, which ends the row like
// a terminator. Counts are capped at `cap`, which is beyond any row.
inline uint32_t readRun(const uint8_t *bytes, size_t size, size_t &p, int colorBits,
                        uint32_t cap) {
  uint8_t b = bytes[p];
  uint64_t value = b & ((1u << (7 - colorBits)) - 1);
  while (b & 0x80) {
    if (++p >= size) return 0;
    b = bytes[p];
    value = value * 128 + (b & 0x7F);
    if (value > cap) value = cap;
  }
  ++p;
  return uint32_t(value + 1);
}

inline int colourIndex(uint8_t b, int colorBits) {
  return (b >> (7 - colorBits)) & ((1 << colorBits) - 1);
}

}  // namespace raster_runs
