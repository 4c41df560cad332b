#include "layout_kap.h"

#include <fstream>

namespace kavtest {

namespace {

void appendBe32(std::string &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

}  // namespace

bool writeLayoutKap(const std::string &path, uint32_t rows, uint32_t rowBytes) {
  std::string kap = "BSB/NA=LAYOUT,NU=1\r\n    RA=" + std::to_string(rowBytes) + "," +
                    std::to_string(rows) + "\r\n";
  kap += std::string("\x1a\x00\x07", 3);
  const uint32_t first = uint32_t(kap.size());
  kap += std::string(size_t(rows) * rowBytes, '\x01');
  const uint32_t table = uint32_t(kap.size());
  for (uint32_t k = 0; k < rows; ++k) appendBe32(kap, first + k * rowBytes);
  appendBe32(kap, table);
  std::ofstream out(path, std::ios::binary);
  out << kap;
  return bool(out.flush());
}

}  // namespace kavtest
