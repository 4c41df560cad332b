// Small helpers of the chart tests: edited fixture charts, expected pixels,
// viewports placed on chart pixels.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/image.h>

#include "bap_writer.h"
#include "chart_viewports.h"
#include "chart_xtr1.h"

namespace charttest {

inline bool startsWith(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The chart file without the header lines that start with one of the prefixes.
inline bapfix::BapDraft without(bapfix::BapDraft draft, const std::vector<std::string> &prefixes) {
  std::vector<std::string> kept;
  for (const std::string &line : draft.lines) {
    bool drop = false;
    for (const std::string &p : prefixes) drop = drop || startsWith(line, p);
    if (!drop) kept.push_back(line);
  }
  draft.lines = kept;
  return draft;
}

// The chart file with every line starting with `prefix` replaced by `line`.
inline bapfix::BapDraft replaced(bapfix::BapDraft draft, const std::string &prefix,
                                const std::string &line) {
  for (std::string &l : draft.lines)
    if (startsWith(l, prefix)) l = line;
  return draft;
}

// Keeps only the first `count` lines starting with `prefix`.
inline bapfix::BapDraft keepFirst(bapfix::BapDraft draft, const std::string &prefix, int count) {
  std::vector<std::string> kept;
  int seen = 0;
  for (const std::string &line : draft.lines)
    if (!startsWith(line, prefix) || seen++ < count) kept.push_back(line);
  draft.lines = kept;
  return draft;
}

// Adds `shift` to every REF and PLY longitude and writes it in -180..180,
// as a chart across the date line writes its longitudes.
inline bapfix::BapDraft movedLongitudes(bapfix::BapDraft draft, double shift) {
  for (std::string &line : draft.lines) {
    const bool ref = startsWith(line, "REF/"), ply = startsWith(line, "PLY/");
    if (!ref && !ply) continue;
    const size_t cut = line.rfind(',');
    double lon = atof(line.c_str() + cut + 1) + shift;
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    char text[64];
    snprintf(text, sizeof text, "%.9f", lon);
    line = line.substr(0, cut + 1) + text;
  }
  return draft;
}

// Moves every REF and PLY longitude above 180 to its negative form.
inline bapfix::BapDraft wrapLongitudes(bapfix::BapDraft draft) { return movedLongitudes(draft, 0); }

// The R, G, B bytes of the fixture's palette `tag` for each pixel of its image.
inline std::vector<unsigned char> expectedPixels(const bapfix::BapDraft &draft,
                                                 const std::string &tag) {
  const int colours = std::min(7, (1 << draft.bitsPerPixel) - 1);
  std::vector<bapfix::PaletteTable> tables = bapfix::standardPalettes(colours);
  const bapfix::PaletteTable *table = &tables[0];
  for (const bapfix::PaletteTable &t : tables)
    if (t.tag == tag) table = &t;
  std::vector<unsigned char> out;
  for (uint8_t index : draft.image.pixels) {
    const bapfix::Rgb c = index == 0 ? bapfix::Rgb{0, 0, 0} : table->colours[index - 1];
    out.push_back(uint8_t(c.r));
    out.push_back(uint8_t(c.g));
    out.push_back(uint8_t(c.b));
  }
  return out;
}

inline std::vector<unsigned char> bitmapBytes(const wxBitmap &bitmap) {
  wxImage image = bitmap.ConvertToImage();
  const unsigned char *data = image.GetData();
  return std::vector<unsigned char>(data, data + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// Runs of 1 to 600 pixels in all the chart's colours, so that bands and
// blocks cut runs everywhere.
inline bapfix::BapDraft variedChart(int width, int height, int bits) {
  bapfix::MercatorChartOptions options;
  options.width = width;
  options.height = height;
  options.bitsPerPixel = bits;
  bapfix::BapDraft draft = bapfix::makeMercatorChart(options);
  const int colours = std::min(7, (1 << bits) - 1);
  uint32_t seed = 99;
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      seed = seed * 1103515245u + 12345u;
      const int n = (seed >> 16) % 4 == 0 ? 1 + int(seed % 600) : 1 + int((seed >> 8) % 9);
      const uint8_t colour = uint8_t(1 + (seed >> 20) % colours);
      for (int i = 0; i < n && x < width; ++i) draft.image.at(x++, y) = colour;
    }
  }
  return draft;
}

using kavtest::viewOn;

}  // namespace charttest
