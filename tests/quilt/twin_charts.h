// Test charts written twice, as ".BAP" for kavhost and as ".KAP" for GDAL,
// with the same header and pixels; each chart's palette carries its own
// tag in red and the colour's index in green, so that a picture tells
// which chart drew each pixel and which of its colours.
#pragma once

#include <string>
#include <vector>

#include "bap_writer.h"
#include "real_chart_variants.h"

namespace quiltref {

struct TwinChart {
  std::string bap, kap;
  std::string cutline;  // GeoJSON of the coverage polygon (its PLY lines)
  int tag = 0;
};

// Palette lines "RGB/i,r,g,b" for indices 1..count of chart `tag` (0..4).
std::vector<std::string> taggedPalette(int tag, int count);
// The tag of a red value, or -1 for a colour no tagged palette has.
int tagOfRed(int red);
int indexOfGreen(int green);

// The draft with its RGB palette tagged, written as both files beside `stem`.
bool writeTwin(bapfix::BapDraft draft, int tag, const std::string &stem, TwinChart *out);
// A public chart with its header replaced (its RGB palette tagged), both files.
bool writeTwin(const realchart::Kap &kap, const realchart::HeaderLines &lines, int tag,
               const std::string &stem, TwinChart *out);

}  // namespace quiltref
