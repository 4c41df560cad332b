// The definitions of ChartRaster's row walk, for the scalers that take a
// row's runs as they are decoded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "chart_raster.h"
#include "run_reader.h"

// Decodes [xStart, xEnd) as runs that cover exactly its pixels: the last
// pixel is a run of its own so no run spills past the span.
template <typename Emit>
void ChartRaster::decodeSpan(const CachedRow &entry, int xStart, int xEnd, Emit &&emit) const {
  const uint8_t *bytes = entry.rowBytes.data();
  const size_t size = entry.rowBytes.size();
  const BlockEntry &block = spanStart(entry, xStart);
  size_t p = size_t(block.offset);
  int x = block.x;
  int lastColour = -1;
  while (x < xEnd - 1) {
    int colour = 0;
    int64_t n = 0;
    if (p < size && bytes[p] != 0) {
      colour = raster_runs::colourIndex(bytes[p], m_color_bits);
      size_t next = p;
      n = raster_runs::readRun(bytes, size, next, m_color_bits, uint32_t(m_width));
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
    if (n > 0) emit(x, int(n), colour);
    x += int(n);
  }
  if (x < xEnd) {
    if (lastColour < 0) lastColour = p < size ? raster_runs::colourIndex(bytes[p], m_color_bits) : 0;
    emit(xEnd - 1, 1, lastColour);
  }
}

template <typename Emit>
bool ChartRaster::walkRow(int row, int xStart, int xEnd, Emit &&emit) {
  if (row < 0 || row >= m_height || xStart < 0 || m_color_bits < 1 || m_color_bits > 7)
    return false;
  const Reading reading(*this);
  std::unique_ptr<CachedRow> own;
  const CachedRow *entry = rowEntry(row, own);
  if (!entry) return false;
  xEnd = std::min(xEnd, m_width);
  if (xStart < xEnd) decodeSpan(*entry, xStart, xEnd, emit);
  return true;
}
