// A ".KAP" file that has a BSB chart's layout and nothing more: a header, a
// 0x1A, rows of filler bytes and the row table. Conversion looks at the
// layout only, so its rows need not decode.
#pragma once

#include <cstdint>
#include <string>

namespace kavtest {

// False when the file cannot be written.
bool writeLayoutKap(const std::string &path, uint32_t rows, uint32_t rowBytes);

}  // namespace kavtest
