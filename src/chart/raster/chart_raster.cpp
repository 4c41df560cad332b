#include "chart_raster.h"

#include <algorithm>

#include "pixel_fill.h"
#include "run_reader.h"

using raster_runs::colourIndex;
using raster_runs::readRun;

ChartRaster::ChartRaster(wxInputStream &stream, const RowOffsets &offsets, int width, int height,
                         int colorBits, bool useRowCache)
    : m_stream(stream),
      m_offsets(offsets),
      m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_color_bits(colorBits),
      m_use_row_cache(useRowCache) {
  const wxFileOffset length = stream.GetLength();
  m_file_size = length == wxInvalidOffset ? 0 : uint64_t(length);
  if (m_use_row_cache) m_row_cache.resize(size_t(m_height));
}

size_t ChartRaster::cachedBytes() const {
  size_t bytes = m_row_cache.capacity() * sizeof(CachedRow);
  for (const CachedRow &entry : m_row_cache)
    bytes += entry.rowBytes.capacity() + entry.blockIndex.capacity() * sizeof(BlockEntry);
  return bytes;
}

// One seek (only when the stream is not already there) and one read. A row
// that does not lie inside the file is refused before anything is allocated.
bool ChartRaster::readRowBytes(std::vector<uint8_t> &bytes, int row) {
  const uint32_t o0 = m_offsets.rowOffset(row), o1 = m_offsets.rowOffset(row + 1);
  if (o0 == 0 || o1 == 0 || o1 < o0 || o1 > m_file_size) return false;
  if (!m_stream.IsOk()) m_stream.Reset();
  if (m_stream.TellI() != wxFileOffset(o0) && m_stream.SeekI(o0, wxFromStart) == wxInvalidOffset)
    return false;
  bytes.resize(o1 - o0);
  if (bytes.empty()) return true;
  m_stream.Read(bytes.data(), bytes.size());
  return m_stream.LastRead() == bytes.size();
}

bool ChartRaster::fetchRow(CachedRow &entry, int row) {
  if (!readRowBytes(entry.rowBytes, row)) {
    entry.rowBytes = {};
    entry.blockIndex = {};
    entry.valid = false;
    return false;
  }
  entry.blockIndex.assign(size_t(m_width / kBlock + 1), BlockEntry{0, 0});
  buildBlockIndex(entry);
  entry.valid = true;
  return true;
}

void ChartRaster::buildBlockIndex(CachedRow &entry) const {
  const uint8_t *bytes = entry.rowBytes.data();
  const size_t size = entry.rowBytes.size();
  const BlockEntry start{uint32_t(raster_runs::skipRowNumber(bytes, size)), 0};
  entry.blockIndex[0] = start;
  const size_t slots = entry.blockIndex.size();
  size_t p = size_t(start.offset), i = 1;
  int x = 0, boundary = kBlock;
  while (x < m_width) {
    const size_t runStart = p;
    const uint32_t n =
        p + 1 < size && bytes[p] != 0 ? readRun(bytes, size, p, m_color_bits, uint32_t(m_width)) : 0;
    if (n == 0) {
      // The row ends here: later spans are decoded from the row start.
      std::fill(entry.blockIndex.begin() + long(i), entry.blockIndex.end(), start);
      return;
    }
    const int xNext = int(std::min<int64_t>(int64_t(x) + n, m_width));
    for (; boundary < xNext && i < slots; ++i, boundary += kBlock)
      entry.blockIndex[i] = BlockEntry{uint32_t(runStart), x};
    x = xNext;
  }
}

void ChartRaster::writeRun(unsigned char *out, int count, int colour) const {
  fillPixels(out, count, m_palette ? m_palette->entry(colour) : 0);
}

// Decodes [xStart, xEnd) and writes exactly (xEnd - xStart) * 3 bytes: the
// last pixel is written on its own so no run spills past the span.
void ChartRaster::decodeSpan(const CachedRow &entry, unsigned char *out, int xStart,
                             int xEnd) const {
  const uint8_t *bytes = entry.rowBytes.data();
  const size_t size = entry.rowBytes.size();
  const BlockEntry &block = entry.blockIndex[size_t(xStart / kBlock)];
  size_t p = size_t(block.offset);
  int x = block.x;
  int lastColour = -1;
  while (x < xEnd - 1) {
    int colour = 0;
    int64_t n = 0;
    if (p < size && bytes[p] != 0) {
      colour = colourIndex(bytes[p], m_color_bits);
      size_t next = p;
      n = readRun(bytes, size, next, m_color_bits, uint32_t(m_width));
      if (n != 0) p = next;
    }
    if (n == 0) {
      colour = 0;
      n = xEnd - x;
    }
    if (x < xStart) {
      if (x + n <= xStart) {
        x += int(n);
        continue;
      }
      n -= xStart - x;
      x = xStart;
    }
    if (x + n >= xEnd) {
      n = xEnd - x - 1;
      lastColour = colour;
    }
    writeRun(out + size_t(x - xStart) * 3, int(n), colour);
    x += int(n);
  }
  if (x < xEnd) {
    if (lastColour < 0) lastColour = p < size ? colourIndex(bytes[p], m_color_bits) : 0;
    writeRun(out + size_t(xEnd - 1 - xStart) * 3, 1, lastColour);
  }
}

bool ChartRaster::GetRowPixels(unsigned char *out, int row, int xStart, int xEnd) {
  if (row < 0 || row >= m_height || xStart < 0 || m_color_bits < 1 || m_color_bits > 7)
    return false;
  CachedRow &entry = m_use_row_cache ? m_row_cache[size_t(row)] : m_scratch_row;
  if (!m_use_row_cache || !entry.valid) {
    if (!fetchRow(entry, row)) return false;
  }
  xEnd = std::min(xEnd, m_width);
  if (xStart < xEnd) decodeSpan(entry, out, xStart, xEnd);
  return true;
}
