// The raster of one chart file: run-length coded rows read through the row
// offset table, kept undecoded in a row cache bounded in bytes with a
// 512-pixel block index, decoded span by span into R, G, B bytes through the
// selected palette. Several threads may read one raster at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/stream.h>

#include "palette.h"
#include "row_cache.h"
#include "row_source.h"

class ColumnSamples;

enum ScaleType { SCALE_SUBSAMPLE = 0, SCALE_SMOOTH = 1 };

// File positions of the rows: entry k starts row k, entry height ends the
// last row; 0 is an entry that could not be read.
class RowOffsets {
 public:
  virtual ~RowOffsets() = default;
  virtual uint32_t rowOffset(int k) const = 0;
};

// A plotter user would not notice this much per chart.
constexpr size_t kDefaultRowCacheBytes = size_t(256) << 20;

class ChartRaster {
 public:
  ChartRaster(wxInputStream &stream, const RowOffsets &offsets, int width, int height,
              int colorBits, bool useRowCache, size_t rowCacheBytes = kDefaultRowCacheBytes);

  // The rows a reading of the raster finds stay whole while it lasts. Each
  // row call reads within a reading of its own unless its thread has one
  // open: a band of rows opens one for all of them.
  class Reading {
   public:
    explicit Reading(ChartRaster &raster) : m_reading(raster.m_row_cache) {}

   private:
    RowCache::Reading m_reading;
  };

  void setPalette(const Palette *palette) { m_palette = palette; }
  // Pixels xStart .. xEnd - 1 of the row, 3 bytes each; false when the row
  // cannot be read, memory for it included (nothing is written then).
  bool GetRowPixels(unsigned char *out, int row, int xStart, int xEnd);
  // The same span as runs, in order, each cut to the span: emit(x, count,
  // colour index) for the pixels GetRowPixels writes, in one pass over the
  // row's bytes and without writing them. False when the row cannot be read
  // (nothing is emitted then). Defined in row_walk.h.
  template <typename Emit>
  bool walkRow(int row, int xStart, int xEnd, Emit &&emit);
  // The colour indices of the row at the columns taken, which lie inside
  // the chart, into `indices` (8 bytes beyond them are scratch): the pixels
  // GetRowPixels gives over the span from the first column to the last.
  // False when the row cannot be read (nothing is written then). Defined in
  // row_sample.cpp.
  bool sampleRow(int row, const ColumnSamples &columns, uint8_t *indices);
  // The packed colour of a colour index.
  uint32_t colourOf(int index) const { return m_palette ? m_palette->entry(index) : 0; }
  // The chart pixels of `source`, black outside the chart; every subSample-th
  // row of a full-size buffer is written.
  bool GetChartBitsNoLock(const wxRect &source, unsigned char *pixels, int subSample);
  // Row source.y of the rectangle alone, each pixel written once; false when
  // the row cannot be read, its chart part then left as it was.
  bool GetChartRow(const wxRect &source, unsigned char *pixels);

  // Reads the rows of [first, end) not yet cached with one read where they
  // lie side by side, and keeps them: a band's rows in one go.
  void fetchRows(int first, int end);

  // The reads of rows that could not be read (a row table pointing outside
  // the file), so far; such rows are drawn black.
  uint64_t unreadableRows() const { return m_unreadable_rows.load(std::memory_order_relaxed); }

  // The reads of rows whose stored row number is not theirs, so far: the
  // row table or the rows are damaged. Such rows are drawn as stored.
  uint64_t damagedRows() const { return m_damaged_rows.load(std::memory_order_relaxed); }

  // The stored bytes of a row on the average, from the row table; 0 when
  // the table cannot tell.
  double meanRowBytes() const { return m_mean_row_bytes; }

  int width() const { return m_width; }
  int height() const { return m_height; }
  size_t cachedBytes() const { return m_row_cache.bytes(); }
  size_t cachedRows() const { return m_row_cache.rows(); }
  size_t cacheLimit() const { return m_row_cache.limit(); }

 private:
  static constexpr int kBlock = 512;
  // Rows of at most this many bytes hold at most as many runs and get no index.
  static constexpr size_t kIndexedRowBytes = 128;
  // The rows of a chart of at most this many bytes of rows are read at once
  // when it opens.
  static constexpr uint32_t kKeptRowBytes = uint32_t(256) << 10;
  // The most bytes read at once for the rows of a band.
  static constexpr uint64_t kFetchBytes = uint64_t(4) << 20;
  using BlockEntry = CachedRow::BlockEntry;

  // The row, kept by the cache or, when the cache does not keep it, in `own`.
  const CachedRow *rowEntry(int row, std::unique_ptr<CachedRow> &own);
  const CachedRow *fetchRow(int row, std::unique_ptr<CachedRow> &own);
  std::unique_ptr<CachedRow> entryOf(int row, std::vector<uint8_t> bytes);
  int adjacentRows(int first, int end) const;
  bool readRowBytes(std::vector<uint8_t> &bytes, int row);
  void buildBlockIndex(const CachedRow &entry) const;
  const BlockEntry &spanStart(const CachedRow &entry, int xStart) const;
  // Calls emit(x, count, colour index) for the runs that make up the span.
  template <typename Emit>
  void decodeSpan(const CachedRow &entry, int xStart, int xEnd, Emit &&emit) const;
  bool readRowInto(unsigned char *dst, int row, const wxRect &source, int subSample);

  RowSource m_source;
  const RowOffsets &m_offsets;
  int m_width;
  int m_height;
  int m_color_bits;
  bool m_use_row_cache;
  const Palette *m_palette = nullptr;
  RowCache m_row_cache;
  std::atomic<uint64_t> m_unreadable_rows{0};
  std::atomic<uint64_t> m_damaged_rows{0};
  double m_mean_row_bytes = 0;
  // The colour index a run's first byte holds, by that byte.
  uint8_t m_colour_of_byte[256] = {};
};
