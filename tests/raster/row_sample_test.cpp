// Picking a row's pixels at the columns a subsampled band takes gives, at
// each column, the pixel a span decode from the first column to the last
// gives: over rows of short and long runs, runs of one to four bytes, rows
// cut short by a terminator, by their end or in the middle of a run, and
// columns from one pixel apart to a thousand, read cold and through the
// block index.
#include <gtest/gtest.h>

#include "raster_fixture.h"
#include "row_sample.h"

namespace {

constexpr int kWidth = 300000;

// Row 0: varied runs; 1: stopped by a terminator at 600; 2: no terminator;
// 3: runs of 20, 1,000 (a two-byte count), 150,000 (three bytes) and
// 200,000 (four bytes) pixels; 4: a run of 20 and a run cut off inside its
// bytes; 5: no bytes at all; 6: the row number alone.
struct SampledChart {
  bapfix::IndexImage image = variedRuns(kWidth, 3);
  std::vector<uint8_t> file = std::vector<uint8_t>(64, 0x1A);
  TableOffsets offsets;

  void add(const std::vector<uint8_t> &row) {
    offsets.table.push_back(uint32_t(file.size()));
    file.insert(file.end(), row.begin(), row.end());
  }

  SampledChart() {
    bapfix::RowEncoding stopEarly;
    stopEarly.stopAt = 600;
    bapfix::RowEncoding noTerminator;
    noTerminator.omitTerminator = true;
    const bapfix::RowEncoding options[] = {{}, stopEarly, noTerminator};
    for (int y = 0; y < 3; ++y)
      add(bapfix::encodeRow(&image.pixels[size_t(y) * kWidth], kWidth, uint32_t(y + 1), kBits,
                            options[y]));
    std::vector<uint8_t> row;
    bapfix::appendVarint(row, 4);
    for (const auto &[colour, n] : {std::pair{3, 20}, {5, 1000}, {7, 150000}, {9, 200000}})
      bapfix::appendRun(row, uint8_t(colour), uint32_t(n), kBits);
    row.push_back(0);
    add(row);
    row.clear();
    bapfix::appendVarint(row, 5);
    bapfix::appendRun(row, 3, 20, kBits);
    bapfix::appendRun(row, 6, 2000, kBits);
    row.pop_back();
    add(row);
    add({});
    row.clear();
    bapfix::appendVarint(row, 7);
    add(row);
    offsets.table.push_back(uint32_t(file.size()));
  }
  int rows() const { return int(offsets.table.size()) - 1; }
};

std::vector<uint8_t> pixelOf(const Palette &palette, int index) {
  return rgbOf({index}, palette);
}

}  // namespace

TEST(RowSample, EachColumnIsThePixelOfTheSpanFromTheFirstColumnToTheLast) {
  const SampledChart chart;
  const PaletteSet palettes = testPalettes();
  const Palette &palette = *palettes.select(0);
  // Start, step in 1/65536 pixel, count: one pixel apart to a thousand,
  // from the row start, from inside a later block, to just before a run's end.
  struct Columns {
    int64_t start, step;
    int count;
  };
  const Columns sets[] = {{0, 65536, 2000},          {0, 98304, 900},      {3 << 16, 7 << 16, 400},
                          {1030 << 16, 16 << 16, 300}, {0, 2182758, 300},  {0, 100 << 16, 1500},
                          {5 << 16, 128 << 16, 1000},  {0, 1000 << 16, 299}, {19 << 16, 65536, 2},
                          {0, 10 << 16, 3},             {19 << 16, 1 << 16, 1}, {0, 20 << 16, 2},
                          {599 << 16, 65536, 3},       {int64_t(170000) << 16, 1000 << 16, 100}};
  for (bool cached : {true, false}) {
    auto stream = std::make_unique<wxMemoryInputStream>(chart.file.data(), chart.file.size());
    ChartRaster raster(*stream, chart.offsets, kWidth, chart.rows(), kBits, cached);
    raster.setPalette(&palette);
    for (const Columns &set : sets) {
      const ColumnSamples samples(set.start, set.step, 16, set.count);
      const int first = samples.first(), last = samples.last();
      for (int row = 0; row < chart.rows(); ++row) {
        std::vector<uint8_t> span(size_t(last - first + 1) * 3);
        const bool read = raster.GetRowPixels(span.data(), row, first, last + 1);
        // Twice: the second read of a row decodes from its block index.
        for (int pass = 0; pass < 2; ++pass) {
          std::vector<uint8_t> indices(size_t(set.count) + 8, 0xEE);
          ASSERT_EQ(raster.sampleRow(row, samples, indices.data()), read) << "row " << row;
          if (!read) continue;
          for (int k = 0; k < set.count; ++k) {
            const size_t at = size_t(samples.columns()[k] - first) * 3;
            ASSERT_EQ(pixelOf(palette, indices[size_t(k)]),
                      std::vector<uint8_t>(span.begin() + at, span.begin() + at + 3))
                << "row " << row << " column " << samples.columns()[k] << " of set "
                << set.start << "/" << set.step << (cached ? " cached" : " uncached");
          }
        }
      }
    }
  }
}

TEST(RowSample, RowsAndColumnsOutsideTheChartAreRefused) {
  const SampledChart chart;
  auto stream = std::make_unique<wxMemoryInputStream>(chart.file.data(), chart.file.size());
  ChartRaster raster(*stream, chart.offsets, kWidth, chart.rows(), kBits, true);
  std::vector<uint8_t> indices(16, 0xEE);
  EXPECT_FALSE(raster.sampleRow(-1, ColumnSamples(0, 65536, 16, 4), indices.data()));
  EXPECT_FALSE(raster.sampleRow(chart.rows(), ColumnSamples(0, 65536, 16, 4), indices.data()));
  EXPECT_FALSE(raster.sampleRow(0, ColumnSamples(int64_t(kWidth - 2) << 16, 65536, 16, 4),
                                indices.data()));
  EXPECT_EQ(indices, std::vector<uint8_t>(16, 0xEE));
}
