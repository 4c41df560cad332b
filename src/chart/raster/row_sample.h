// The chart columns a band of subsampled rows takes: the same for each of
// its rows, so worked out once for the band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ColumnSamples {
 public:
  // Columns (g + k x step) >> shift for k = 0 .. count - 1; g >= 0,
  // step > 0, count > 0.
  ColumnSamples(int64_t g, int64_t step, int shift, int count);

  int count() const { return int(m_columns.size()) - 1; }
  // Column k; column count() lies beyond every chart column.
  const int32_t *columns() const { return m_columns.data(); }
  int first() const { return m_columns.front(); }
  int last() const { return m_columns[m_columns.size() - 2]; }
  // Entry d: how many of the columns lie before chart column first() + d,
  // for d = 0 .. last() - first() + 1.
  const uint32_t *before() const { return m_before.data(); }

 private:
  std::vector<int32_t> m_columns;
  std::vector<uint32_t> m_before;
};
