// Picking a row's pixels at the columns a subsampled band takes: one pass
// over the runs, each run finding the columns it covers from its end alone
// through a table made once for the band.
#include "row_sample.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "chart_raster.h"
#include "run_reader.h"

namespace {

// Columns at least this many pixels apart lie a few runs apart on charts.
constexpr int64_t kSparseColumns = 96;

}  // namespace

ColumnSamples::ColumnSamples(int64_t g, int64_t step, int shift, int count)
    : m_columns(size_t(std::max(count, 1)) + 1) {
  for (size_t k = 0; k + 1 < m_columns.size(); ++k)
    m_columns[k] = int32_t((g + int64_t(k) * step) >> shift);
  m_columns.back() = std::numeric_limits<int32_t>::max();
  m_before.resize(size_t(last() - first()) + 2);
  auto at = m_before.begin();
  for (size_t k = 0; k + 1 < m_columns.size(); ++k) {
    const auto to = m_before.begin() + (m_columns[k] - first() + 1);
    std::fill(at, to, uint32_t(k));
    at = to;
  }
  std::fill(at, m_before.end(), uint32_t(m_columns.size() - 1));
}

bool ChartRaster::sampleRow(int row, const ColumnSamples &samples, uint8_t *indices) {
  const int count = samples.count();
  if (row < 0 || row >= m_height || m_color_bits < 1 || m_color_bits > 7 ||
      samples.first() < 0 || samples.last() >= m_width)
    return false;
  const Reading reading(*this);
  std::unique_ptr<CachedRow> own;
  const CachedRow *entry = rowEntry(row, own);
  if (!entry) return false;
  const uint8_t *const bytes = entry->rowBytes.data();
  const size_t size = entry->rowBytes.size();
  const int first = samples.first(), last = samples.last();
  const int32_t *const columns = samples.columns();
  const uint32_t *const before = samples.before();
  const BlockEntry &block = spanStart(*entry, first);
  size_t p = block.offset;
  int64_t x = block.x;
  int k = 0;
  int32_t next = columns[0];
  const bool sparse = count > 1 && last - first >= kSparseColumns * (count - 1);
  for (;;) {
    if (p >= size || bytes[p] == 0) break;
    // The run's length is taken by branches: they guess right often
    // enough to beat a length worked out from the bytes.
    const unsigned colour = m_colour_of_byte[bytes[p]];
    size_t after = p;
    const uint32_t n = raster_runs::readRun(bytes, size, after, m_color_bits, uint32_t(m_width));
    if (n == 0) break;
    x += n;
    p = after;
    // Where the columns lie further apart than a few runs, most runs cover
    // none, which a branch tells best.
    if (sparse && next >= x) continue;
    // The run covers columns [k, end): written eight at a time, without a
    // branch on how many there are.
    const int end = int(before[std::clamp<int64_t>(x, first, last + 1) - first]);
    const uint64_t eight = 0x0101010101010101ull * colour;
    std::memcpy(indices + k, &eight, 8);
    for (int at = k + 8; at < end; at += 8) std::memcpy(indices + at, &eight, 8);
    k = end;
    if (k == count) return true;
    next = columns[k];
  }
  // Columns past the row's end are colour 0, but for the last one: when the
  // runs end right before it, it takes the colour of the next byte, as the
  // last pixel of a span does.
  for (; k < count; ++k)
    indices[k] = columns[k] == last && x == last && p < size ? m_colour_of_byte[bytes[p]] : 0;
  return true;
}
