/*
 * Each chart is written as a ".BAP", a ".KAP" and a GeoJSON cutline with one header, so both
 * renderers start from the same data. Both forms of writeTwin first swap the header's palette for
 * the tagged one and then write the three files, stopping at the first failure. The draft form
 * encodes the ".BAP" once and rearranges its bytes into the ".KAP". tagOfRed and indexOfGreen read
 * the palette's numbers back out of a rendered pixel.
 */
#include "twin_charts.h"

#include <cstdio>
#include <fstream>

#include "header_lines.h"

namespace quiltref {
namespace {

// The position is the tag. The reds must stay distinct and differ from the 212 of the test's
// background, or tagOfRed could not tell them apart.
constexpr int kRedOfTag[] = {40, 80, 120, 160, 200};
constexpr int kTags = 5;

bool isPalette(const std::string &line) { return line.rfind("RGB/", 0) == 0; }

int paletteCount(const std::vector<std::string> &lines) {
  int count = 0;
  for (const std::string &l : lines) count += isPalette(l);
  return count;
}

// The lines with the RGB palette replaced by the tagged one.
std::vector<std::string> tagged(const std::vector<std::string> &lines, int tag) {
  std::vector<std::string> out;
  bool placed = false;
  for (const std::string &l : lines) {
    if (!isPalette(l)) {
      out.push_back(l);
      continue;
    }
    // The whole new palette goes in at the first RGB line and the other old ones are dropped, so
    // the header keeps its order and its number of colours.
    if (placed) continue;
    for (const std::string &p : taggedPalette(tag, paletteCount(lines))) out.push_back(p);
    placed = true;
  }
  return out;
}

// "PLY/n,lat,lon" lines, continuations of none.
std::string cutlineOf(const std::vector<std::string> &lines) {
  // GeoJSON wants longitude first, the reverse of PLY, and a closed ring, hence the first point
  // again at the end.
  std::string ring;
  std::string first;
  for (const std::string &l : lines) {
    int n;
    double lat, lon;
    if (std::sscanf(l.c_str(), "PLY/%d,%lf,%lf", &n, &lat, &lon) != 3) continue;
    char point[80];
    std::snprintf(point, sizeof point, "[%.12f,%.12f]", lon, lat);
    if (first.empty()) first = point;
    ring += (ring.empty() ? "" : ",") + std::string(point);
  }
  if (first.empty()) return "";
  return "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
         "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[" +
         ring + "," + first + "]]}}]}";
}

void putBe32(std::vector<uint8_t> &b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}

// The ".KAP" layout of an encoded ".BAP": no padding between the 0x1A and
// the two preamble bytes, the row table moved by the padding taken out,
// and the table's offset at the file's end.
std::vector<uint8_t> kapOf(const bapfix::BapFile &bap, int height) {
  const std::vector<uint8_t> &b = bap.bytes;
  std::vector<uint8_t> out(b.begin(), b.begin() + bap.eofOffset + 1);
  // With 0x1A at 999 and the preamble at 1024, delta is -24 and a row at 1026 moves to 1002. This
  // holds only if the rows directly follow the two preamble bytes.
  const int64_t delta = int64_t(bap.eofOffset + 1) - int64_t(bap.preambleOffset);
  const uint32_t firstRow = bap.rowOffsets.empty() ? bap.tableOffset : bap.rowOffsets[0];
  out.insert(out.end(), b.begin() + bap.preambleOffset, b.begin() + bap.preambleOffset + 2);
  // Rows run from the first row's offset to the table.
  const uint32_t rowsEnd = bap.rowOffsets.size() > size_t(height) ? bap.rowOffsets[size_t(height)]
                                                                  : bap.tableOffset;
  out.insert(out.end(), b.begin() + firstRow, b.begin() + rowsEnd);
  // Taken before the entries are appended, since this is where the table starts.
  const uint32_t table = uint32_t(out.size());
  for (int k = 0; k < height; ++k) putBe32(out, uint32_t(int64_t(bap.rowOffsets[size_t(k)]) + delta));
  putBe32(out, table);
  return out;
}

bool saveText(const std::string &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  return bool(file);
}

}  // namespace

// Tag 1, index 3 gives 80, 24, 231. The tag must be 0 to 4, and blue stays non-negative up to a
// count of 31.
std::vector<std::string> taggedPalette(int tag, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i)
    lines.push_back(bapfix::paletteLine("RGB", i, kRedOfTag[tag], 8 * i, 255 - 8 * i));
  return lines;
}

int tagOfRed(int red) {
  for (int t = 0; t < kTags; ++t)
    if (red == kRedOfTag[t]) return t;
  return -1;
}

// Green 24 gives 3; the background's 234 is no multiple of 8 and gives -1.
int indexOfGreen(int green) { return green % 8 == 0 ? green / 8 : -1; }

bool writeTwin(bapfix::BapDraft draft, int tag, const std::string &stem, TwinChart *out) {
  draft.lines = tagged(draft.lines, tag);
  const bapfix::BapFile bap = bapfix::encodeBap(draft);
  out->bap = stem + ".BAP";
  out->kap = stem + ".KAP";
  out->tag = tag;
  out->cutline = stem + ".geojson";
  return bapfix::writeFile(out->bap, bap.bytes) &&
         bapfix::writeFile(out->kap, kapOf(bap, draft.image.height)) &&
         saveText(out->cutline, cutlineOf(draft.lines));
}

bool writeTwin(const realchart::Kap &kap, const realchart::HeaderLines &lines, int tag,
               const std::string &stem, TwinChart *out) {
  const realchart::HeaderLines header = tagged(lines, tag);
  std::vector<unsigned char> kapBytes;
  out->bap = stem + ".BAP";
  out->kap = stem + ".KAP";
  out->tag = tag;
  out->cutline = stem + ".geojson";
  return realchart::variantKap(kap, header, &kapBytes) &&
         bapfix::writeFile(out->kap, std::vector<uint8_t>(kapBytes.begin(), kapBytes.end())) &&
         realchart::writeVariant(kap, header, out->bap) &&
         saveText(out->cutline, cutlineOf(header));
}

}  // namespace quiltref
