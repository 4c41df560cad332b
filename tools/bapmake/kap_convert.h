// Conversion of a BSB ".KAP" chart into the ".BAP" layout: the header is
// padded after its 0x1A to a whole 8-byte block, the rows are moved by that
// padding, and the row table gets the ".BAP" closing entries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bapfix {

// False with a one-line reason when `kap` is not a well-formed ".KAP" file.
bool convertKap(const std::vector<uint8_t> &kap, std::vector<uint8_t> &bap, std::string &error);

// Bytes done and in all of a phase of a file conversion ("reading", "writing").
using ConvertProgress = std::function<void(const char *phase, uint64_t done, uint64_t total)>;

// Reads `in`, converts, writes `out`; `out` is not created on failure, and
// an `out` that is `in` itself (by any name) is refused.
bool convertKapFile(const std::string &in, const std::string &out, std::string &error,
                    const ConvertProgress &progress = {});

// The output beside `in` when none is named: its ".KAP" ending (any letter
// case) replaced by ".BAP", else ".BAP" appended.
std::string defaultBapName(const std::string &in);

}  // namespace bapfix
