// The raster of one chart file: run-length coded rows read through the row
// offset table, kept undecoded in a per-row cache with a 512-pixel block
// index, decoded span by span into R, G, B bytes through the selected palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/stream.h>

#include "palette.h"

enum ScaleType { SCALE_SUBSAMPLE = 0, SCALE_SMOOTH = 1 };

// File positions of the rows: entry k starts row k, entry height ends the
// last row; 0 is an entry that could not be read.
class RowOffsets {
 public:
  virtual ~RowOffsets() = default;
  virtual uint32_t rowOffset(int k) const = 0;
};

class ChartRaster {
 public:
  ChartRaster(wxInputStream &stream, const RowOffsets &offsets, int width, int height,
              int colorBits, bool useRowCache);

  void setPalette(const Palette *palette) { m_palette = palette; }
  // Pixels xStart .. xEnd - 1 of the row, 3 bytes each; false when the row
  // cannot be read (nothing is written then).
  bool GetRowPixels(unsigned char *out, int row, int xStart, int xEnd);
  // The chart pixels of `source`, black outside the chart; every subSample-th
  // row of a full-size buffer is written.
  bool GetChartBitsNoLock(const wxRect &source, unsigned char *pixels, int subSample);

  int width() const { return m_width; }
  int height() const { return m_height; }
  size_t cachedBytes() const;

 private:
  static constexpr int kBlock = 512;
  struct BlockEntry {
    uint32_t offset;
    int32_t x;
  };
  struct CachedRow {
    std::vector<uint8_t> rowBytes;
    std::vector<BlockEntry> blockIndex;
    bool valid = false;
  };

  bool fetchRow(CachedRow &entry, int row);
  bool readRowBytes(std::vector<uint8_t> &bytes, int row);
  void buildBlockIndex(CachedRow &entry) const;
  void decodeSpan(const CachedRow &entry, unsigned char *out, int xStart, int xEnd) const;
  void writeRun(unsigned char *out, int count, int colour) const;
  void readRowInto(unsigned char *dst, int row, const wxRect &source, int subSample);

  wxInputStream &m_stream;
  const RowOffsets &m_offsets;
  int m_width;
  int m_height;
  int m_color_bits;
  bool m_use_row_cache;
  uint64_t m_file_size;
  const Palette *m_palette = nullptr;
  std::vector<CachedRow> m_row_cache;
  CachedRow m_scratch_row;
};
