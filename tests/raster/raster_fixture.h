// A chart raster held in memory: a palette-index image coded row by row
// with the fixture writer, its row offsets, and the RGB pixels it must
// decode to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/mstream.h>

#include "bap_writer.h"
#include "chart_raster.h"
#include "palette.h"

class TableOffsets : public RowOffsets {
 public:
  std::vector<uint32_t> table;
  uint32_t rowOffset(int k) const override {
    return k >= 0 && size_t(k) < table.size() ? table[size_t(k)] : 0;
  }
};

// A memory stream that claims to be longer than it is, as a file cut short
// after its size was taken would.
class ShortStream : public wxMemoryInputStream {
 public:
  ShortStream(const void *data, size_t length, wxFileOffset claimed)
      : wxMemoryInputStream(data, length), m_claimed(claimed) {}
  wxFileOffset GetLength() const override { return m_claimed; }

 private:
  wxFileOffset m_claimed;
};

constexpr int kBits = 4;

// Entry i of every test palette: distinct, never black or white, so that
// each fill path of the decoder shows.
inline uint32_t testColour(int scheme, int index) {
  return uint32_t(10 + index * 13 + scheme) | uint32_t(200 - index * 7) << 8 |
         uint32_t(40 + index * 11 + scheme * 3) << 16;
}

inline std::string paletteLine(const char *tag, int index, uint32_t colour) {
  return std::string(tag) + "/" + std::to_string(index) + "," + std::to_string(colour & 0xFF) +
         "," + std::to_string((colour >> 8) & 0xFF) + "," + std::to_string((colour >> 16) & 0xFF);
}

// RGB and NGT palettes with entries 0..15; entry 0 is set too, so that
// pixels after a terminator show entry 0 rather than plain black.
inline PaletteSet testPalettes() {
  PaletteSet set;
  for (int i = 0; i < 16; ++i) set.AddPalette(paletteLine("RGB", i, testColour(0, i)).c_str(), 0);
  for (int i = 0; i < 16; ++i) set.AddPalette(paletteLine("NGT", i, testColour(3, i)).c_str(), 3);
  set.complete();
  return set;
}

struct MemoryChart {
  bapfix::IndexImage image;
  std::vector<uint8_t> file;
  TableOffsets offsets;

  // Rows are coded with `rowOptions` where given; a leading block stands for
  // the header, so that no row starts at offset 0.
  explicit MemoryChart(const bapfix::IndexImage &img,
                       const std::vector<bapfix::RowEncoding> &rowOptions = {})
      : image(img), file(64, 0x1A) {
    for (int y = 0; y < image.height; ++y) {
      offsets.table.push_back(uint32_t(file.size()));
      const bapfix::RowEncoding options =
          size_t(y) < rowOptions.size() ? rowOptions[size_t(y)] : bapfix::RowEncoding{};
      const std::vector<uint8_t> row = bapfix::encodeRow(
          &image.pixels[size_t(y) * size_t(image.width)], image.width, uint32_t(y + 1), kBits, options);
      file.insert(file.end(), row.begin(), row.end());
    }
    offsets.table.push_back(uint32_t(file.size()));
  }

  std::unique_ptr<wxMemoryInputStream> stream() const {
    return std::make_unique<wxMemoryInputStream>(file.data(), file.size());
  }
};

// The pixels `palette` gives for colour indices, R, G, B each.
inline std::vector<uint8_t> rgbOf(const std::vector<int> &indices, const Palette &palette) {
  std::vector<uint8_t> out;
  for (int index : indices) {
    const uint32_t c = palette.entry(index);
    out.push_back(uint8_t(c & 0xFF));
    out.push_back(uint8_t((c >> 8) & 0xFF));
    out.push_back(uint8_t((c >> 16) & 0xFF));
  }
  return out;
}

// Index image with runs of varied lengths (1 to 700 pixels), so that runs
// start and end on both sides of the 512-pixel block boundaries.
inline bapfix::IndexImage variedRuns(int width, int height) {
  bapfix::IndexImage image(width, height);
  static const int kLengths[] = {1, 3, 700, 17, 1, 250, 16, 15, 2, 311, 1, 90, 64, 5, 400, 1};
  for (int y = 0; y < height; ++y) {
    int x = 0, k = y;
    while (x < width) {
      const int n = kLengths[k % 16];
      const uint8_t colour = uint8_t(1 + (k * 7) % 15);
      for (int i = 0; i < n && x < width; ++i) image.at(x++, y) = colour;
      ++k;
    }
  }
  return image;
}
