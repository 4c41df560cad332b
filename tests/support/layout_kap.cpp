/*
 * Writes a header whose RA field gives rowBytes as width and rows as height, then has kapBytes add
 * that many filler rows and their offsets.
 */
#include "layout_kap.h"

#include "kap_bytes.h"

namespace kavtest {

bool writeLayoutKap(const std::string &path, uint32_t rows, uint32_t rowBytes) {
  const std::string header = "BSB/NA=LAYOUT,NU=1\r\n    RA=" + std::to_string(rowBytes) + "," +
                             std::to_string(rows) + "\r\n";
  const std::vector<uint8_t> kap =
      kapBytes(header, 7, int(rows),
               [&](int, std::vector<uint8_t> &out) { out.insert(out.end(), rowBytes, 0x01); });
  return bapfix::writeFile(path, kap);
}

}  // namespace kavtest
