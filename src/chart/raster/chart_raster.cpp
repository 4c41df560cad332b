#include "chart_raster.h"

#include <algorithm>
#include <new>

#include "pixel_fill.h"
#include "row_walk.h"
#include "run_reader.h"

using raster_runs::readRun;

ChartRaster::ChartRaster(wxInputStream &stream, const RowOffsets &offsets, int width, int height,
                         int colorBits, bool useRowCache, size_t rowCacheBytes)
    : m_source(stream),
      m_offsets(offsets),
      m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_color_bits(colorBits),
      m_use_row_cache(useRowCache),
      m_row_cache(rowCacheBytes, useRowCache ? m_height : 0) {
  const uint32_t first = m_height > 0 ? offsets.rowOffset(0) : 0;
  const uint32_t end = m_height > 0 ? offsets.rowOffset(m_height) : 0;
  if (first != 0 && end > first) m_mean_row_bytes = double(end - first) / m_height;
  // A small chart's rows are read whole now, as a band of them would be: a
  // row read then costs a copy, not a call into the system.
  const uint64_t kept = std::min<uint64_t>(kKeptRowBytes, rowCacheBytes / 8);
  if (useRowCache && first != 0 && end > first && end - first <= kept) m_source.keep(first, end);
  if (m_color_bits >= 1 && m_color_bits <= 7)
    for (int b = 0; b < 256; ++b)
      m_colour_of_byte[b] = uint8_t(raster_runs::colourIndex(uint8_t(b), m_color_bits));
}

// One read. A row that does not lie inside the file is refused before
// anything is allocated.
bool ChartRaster::readRowBytes(std::vector<uint8_t> &bytes, int row) {
  const uint32_t o0 = m_offsets.rowOffset(row), o1 = m_offsets.rowOffset(row + 1);
  if (o0 == 0 || o1 == 0 || o1 < o0 || o1 > m_source.size()) return false;
  bytes.resize(o1 - o0);
  return m_source.read(o0, bytes.data(), bytes.size());
}

std::unique_ptr<CachedRow> ChartRaster::entryOf(int row, std::vector<uint8_t> bytes) {
  if (!raster_runs::rowNumberAgrees(bytes.data(), bytes.size(), row))
    m_damaged_rows.fetch_add(1, std::memory_order_relaxed);
  auto entry = std::make_unique<CachedRow>();
  entry->rowBytes = std::move(bytes);
  entry->firstRun = BlockEntry{
      uint32_t(raster_runs::skipRowNumber(entry->rowBytes.data(), entry->rowBytes.size())), 0};
  if (entry->rowBytes.size() > kIndexedRowBytes)
    entry->indexBytes = size_t(m_width / kBlock + 1) * sizeof(BlockEntry);
  return entry;
}

// Memory that cannot be had makes the row unreadable, like a failed read.
const CachedRow *ChartRaster::fetchRow(int row, std::unique_ptr<CachedRow> &own) {
  try {
    std::vector<uint8_t> bytes;
    if (!readRowBytes(bytes, row)) {
      m_unreadable_rows.fetch_add(1, std::memory_order_relaxed);
      return nullptr;
    }
    own = entryOf(row, std::move(bytes));
    return m_use_row_cache ? m_row_cache.keep(row, own) : own.get();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// The rows of [first, end) must lie one after another inside the file, and
// together take a small share of the cache; else each is read on its own.
int ChartRaster::adjacentRows(int first, int end) const {
  const uint64_t budget = std::min<uint64_t>(kFetchBytes, m_row_cache.limit() / 8);
  uint32_t previous = m_offsets.rowOffset(first);
  if (previous == 0) return first;
  int row = first;
  for (; row < end; ++row) {
    const uint32_t next = m_offsets.rowOffset(row + 1);
    if (next == 0 || next < previous || next > m_source.size() ||
        next - m_offsets.rowOffset(first) > budget)
      break;
    previous = next;
  }
  return row;
}

void ChartRaster::fetchRows(int first, int end) {
  if (!m_use_row_cache) return;
  first = std::max(first, 0);
  end = std::min(end, m_height);
  const Reading reading(*this);
  // A band whose first and last rows are kept (a strip of a pan) has its
  // rows already.
  if (first >= end || (m_row_cache.find(first) && m_row_cache.find(end - 1))) return;
  try {
    for (int a = first; a < end;) {
      if (m_row_cache.find(a)) {
        ++a;
        continue;
      }
      int b = a + 1;
      while (b < end && !m_row_cache.find(b)) ++b;
      b = adjacentRows(a, b);
      const uint32_t o0 = m_offsets.rowOffset(a);
      // Rows the cache would turn away are read one by one as they are drawn.
      if (b - a < 2 || !m_row_cache.hasRoomFor(m_offsets.rowOffset(b) - o0)) {
        a = b + (b == a);
        continue;
      }
      std::vector<uint8_t> block(m_offsets.rowOffset(b) - o0);
      if (!m_source.read(o0, block.data(), block.size())) return;
      for (int row = a; row < b; ++row) {
        const uint8_t *from = block.data() + (m_offsets.rowOffset(row) - o0);
        const uint8_t *to = block.data() + (m_offsets.rowOffset(row + 1) - o0);
        std::unique_ptr<CachedRow> entry = entryOf(row, std::vector<uint8_t>(from, to));
        m_row_cache.keep(row, entry);
      }
      a = b;
    }
  } catch (const std::bad_alloc &) {
  }
}

const CachedRow *ChartRaster::rowEntry(int row, std::unique_ptr<CachedRow> &own) {
  if (m_use_row_cache)
    if (const CachedRow *hit = m_row_cache.find(row)) return hit;
  return fetchRow(row, own);
}

void ChartRaster::buildBlockIndex(const CachedRow &entry) const {
  const uint8_t *bytes = entry.rowBytes.data();
  const size_t size = entry.rowBytes.size();
  const BlockEntry start = entry.firstRun;
  entry.blockIndex.assign(size_t(m_width / kBlock + 1), start);
  const size_t slots = entry.blockIndex.size();
  size_t p = size_t(start.offset), i = 1;
  int x = 0, boundary = kBlock;
  while (x < m_width) {
    const size_t runStart = p;
    const uint32_t n = p + 1 < size && bytes[p] != 0
                           ? readRun(bytes, size, p, m_color_bits, uint32_t(m_width))
                           : 0;
    // The row ends here: the slots left keep the row start, so later spans
    // are decoded from there.
    if (n == 0) return;
    const int xNext = int(std::min<int64_t>(int64_t(x) + n, m_width));
    for (; boundary < xNext && i < slots; ++i, boundary += kBlock)
      entry.blockIndex[i] = BlockEntry{uint32_t(runStart), x};
    x = xNext;
  }
}

// Where decoding for a span from xStart begins: the row's first run, or the
// index entry of xStart's block. An index that cannot be had leaves the row
// decoded from its start.
const CachedRow::BlockEntry &ChartRaster::spanStart(const CachedRow &entry, int xStart) const {
  if (xStart < kBlock || entry.indexBytes == 0) return entry.firstRun;
  // Counted only until the index is asked for, so that later spans write nothing.
  if (entry.spansBeyondFirstBlock.load(std::memory_order_relaxed) == 0 &&
      entry.spansBeyondFirstBlock.fetch_add(1) == 0)
    return entry.firstRun;
  std::call_once(entry.indexed, [&] {
    try {
      buildBlockIndex(entry);
    } catch (const std::bad_alloc &) {
      entry.blockIndex.clear();
    }
  });
  return entry.blockIndex.empty() ? entry.firstRun : entry.blockIndex[size_t(xStart / kBlock)];
}

bool ChartRaster::GetRowPixels(unsigned char *out, int row, int xStart, int xEnd) {
  return walkRow(row, xStart, xEnd, [&](int x, int count, int colour) {
    fillPixels(out + size_t(x - xStart) * 3, count, colourOf(colour));
  });
}
