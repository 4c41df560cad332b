// A BSB ".KAP" file assembled from a header text and coded rows, as the
// published charts are laid out: the text, 0x1A, 0x00, the colour bits, the
// rows, one big-endian offset per row and, last, the offset of that table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bap_writer.h"

namespace kavtest {

inline void appendBe32(std::vector<uint8_t> &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// writeRow(y, out) appends the coded bytes of row y to out.
template <typename WriteRow>
std::vector<uint8_t> kapBytes(const std::string &header, int bits, int height,
                              WriteRow &&writeRow) {
  std::vector<uint8_t> kap(header.begin(), header.end());
  kap.insert(kap.end(), {0x1A, 0x00, uint8_t(bits)});
  std::vector<uint32_t> offsets;
  for (int y = 0; y < height; ++y) {
    offsets.push_back(uint32_t(kap.size()));
    writeRow(y, kap);
  }
  const uint32_t table = uint32_t(kap.size());
  for (uint32_t offset : offsets) appendBe32(kap, offset);
  appendBe32(kap, table);
  return kap;
}

// The ".KAP" of a fixture chart: its header text and its image's rows.
inline std::vector<uint8_t> kapOf(const bapfix::BapDraft &draft) {
  const int w = draft.image.width;
  return kapBytes(bapfix::headerText(draft), draft.bitsPerPixel, draft.image.height,
                  [&](int y, std::vector<uint8_t> &out) {
                    const std::vector<uint8_t> row =
                        bapfix::encodeRow(draft.image.pixels.data() + size_t(y) * size_t(w), w,
                                          uint32_t(y) + 1, draft.bitsPerPixel);
                    out.insert(out.end(), row.begin(), row.end());
                  });
}

}  // namespace kavtest
