// Conversion of a BSB ".KAP" chart into the ".BAP" layout: the header is
// padded after its 0x1A to a whole 8-byte block, the rows are moved by that
// padding, and the row table gets the ".BAP" closing entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bapfix {

// False with a one-line reason when `kap` is not a well-formed ".KAP" file.
bool convertKap(const std::vector<uint8_t> &kap, std::vector<uint8_t> &bap, std::string &error);

// Reads `in`, converts, writes `out`; `out` is not created on failure.
bool convertKapFile(const std::string &in, const std::string &out, std::string &error);

}  // namespace bapfix
