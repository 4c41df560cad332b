// The row cache bounded in bytes: the least recently used rows make room,
// a row handed out outlives its eviction, and a raster read far beyond the
// bound (a very wide chart of tiny rows, rows read on many threads) keeps
// within it and still decodes every pixel.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "long_run_rows.h"
#include "raster_fixture.h"
#include "row_cache.h"

namespace {

// A row whose bytes and index take about `bytes` in all.
std::shared_ptr<const CachedRow> rowOf(size_t bytes) {
  auto row = std::make_shared<CachedRow>();
  const size_t overhead = row->memoryBytes();
  row->rowBytes.assign(bytes > overhead ? bytes - overhead : 0, 7);
  return row;
}

}  // namespace

TEST(RowCacheBound, EvictsTheLeastRecentlyUsedRowsToStayWithinTheBound) {
  const size_t rowBytes = rowOf(1000)->memoryBytes();
  RowCache cache(rowBytes * 3);
  for (int row = 0; row < 3; ++row) cache.insert(row, rowOf(1000));
  EXPECT_EQ(cache.rows(), 3u);
  EXPECT_NE(cache.find(0), nullptr);  // row 0 is now the most recent; row 1 the least
  cache.insert(3, rowOf(1000));
  EXPECT_EQ(cache.find(1), nullptr);
  for (int row : {0, 2, 3}) EXPECT_NE(cache.find(row), nullptr) << row;
  EXPECT_LE(cache.bytes(), cache.limit());

  // A row twice the size pushes out the two least recent.
  cache.insert(4, rowOf(2 * rowBytes));
  EXPECT_EQ(cache.find(0), nullptr);
  EXPECT_EQ(cache.find(2), nullptr);
  EXPECT_NE(cache.find(3), nullptr);
  EXPECT_NE(cache.find(4), nullptr);
  EXPECT_LE(cache.bytes(), cache.limit());
}

// Charts open side by side keep no more rows than the bound over them all:
// the cache used least recently lets go first, and a cache that ends gives
// its bytes back.
TEST(RowCacheBound, AllCachesTogetherStayWithinTheirBound) {
  const size_t rowBytes = rowOf(1000)->memoryBytes();
  const size_t before = allRowCachesBytes();
  setAllRowCachesLimit(before + rowBytes * 5);
  {
    RowCache a(rowBytes * 4), b(rowBytes * 4);
    for (int row = 0; row < 4; ++row) a.insert(row, rowOf(1000));
    for (int row = 0; row < 2; ++row) b.insert(row, rowOf(1000));
    EXPECT_EQ(allRowCachesBytes(), before + rowBytes * 5);
    EXPECT_EQ(a.rows(), 3u);
    EXPECT_EQ(b.rows(), 2u);
    EXPECT_EQ(a.find(0), nullptr);

    // a is now the more recent: b lets go of its least recent row.
    a.insert(4, rowOf(1000));
    EXPECT_EQ(a.rows(), 4u);
    EXPECT_EQ(b.rows(), 1u);
    EXPECT_NE(b.find(1), nullptr);
    EXPECT_EQ(allRowCachesBytes(), a.bytes() + b.bytes() + before);
  }
  EXPECT_EQ(allRowCachesBytes(), before);
  setAllRowCachesLimit(0);
}

TEST(RowCacheBound, ARowLargerThanTheBoundIsNotKeptAndAReplacedRowIsCountedOnce) {
  RowCache cache(10000);
  cache.insert(1, rowOf(20000));
  EXPECT_EQ(cache.rows(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
  cache.insert(2, rowOf(3000));
  cache.insert(2, rowOf(4000));
  EXPECT_EQ(cache.rows(), 1u);
  EXPECT_EQ(cache.bytes(), cache.find(2)->memoryBytes());
}

TEST(RowCacheBound, ARowHandedOutLivesOnAfterItsEviction) {
  RowCache cache(rowOf(500)->memoryBytes());
  cache.insert(1, rowOf(500));
  const std::shared_ptr<const CachedRow> held = cache.find(1);
  cache.insert(2, rowOf(500));
  EXPECT_EQ(cache.find(1), nullptr);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->rowBytes.front(), 7);
}

namespace {

// A chart of `width` x `height` pixels whose every row is 40 runs of
// colours 3 and 4: 165 bytes a row, while each row's block index takes
// width / 512 entries.
struct LongRunsChart {
  std::vector<uint8_t> file;
  TableOffsets offsets;
  LongRunsChart(int width, int height) : file(64, 0x1A) {
    for (int y = 0; y < height; ++y) {
      offsets.table.push_back(uint32_t(file.size()));
      kavtest::appendLongRunsRow(file, uint32_t(y) + 1, uint32_t(width), 3, 40);
    }
    offsets.table.push_back(uint32_t(file.size()));
  }
};

}  // namespace

// A million pixels wide, rows of a few hundred bytes: reading a column keeps
// the cache within its bound, where unbounded each row kept 15 KB of block
// index for good.
TEST(RowCacheBound, AColumnOfAMillionPixelWideChartStaysWithinTheBound) {
  constexpr int kWidth = 1000000, kHeight = 20000;
  const LongRunsChart chart(kWidth, kHeight);
  const PaletteSet palettes = testPalettes();
  wxMemoryInputStream stream(chart.file.data(), chart.file.size());
  constexpr size_t kBound = size_t(4) << 20;
  ChartRaster raster(stream, chart.offsets, kWidth, kHeight, kBits, true, kBound);
  raster.setPalette(palettes.select(0));
  std::vector<uint8_t> column(size_t(kHeight) * 3, 0xAB);
  // Column 777777 lies in run 31 of 25,000 pixels: colour 4.
  ASSERT_TRUE(raster.GetChartBitsNoLock(wxRect(777777, 0, 1, kHeight), column.data(), 1));
  EXPECT_EQ(column, rgbOf(std::vector<int>(kHeight, 4), *palettes.select(0)));
  EXPECT_LE(raster.cachedBytes(), kBound);
  EXPECT_GT(raster.cachedRows(), 100u) << "the bound still keeps many rows";
  EXPECT_LT(raster.cachedRows(), size_t(kHeight));
}

// Every row of a chart read again and again with room for a few rows only:
// evicted rows come back from the file with the same pixels.
TEST(RowCacheBound, RowsEvictedAndReadAgainDecodeTheSame) {
  const MemoryChart chart(variedRuns(1600, 40));
  const PaletteSet palettes = testPalettes();
  auto stream = chart.stream();
  ChartRaster unbounded(*stream, chart.offsets, 1600, 40, kBits, true);
  unbounded.setPalette(palettes.select(0));
  auto boundedStream = chart.stream();
  ChartRaster bounded(*boundedStream, chart.offsets, 1600, 40, kBits, true, 3000);
  bounded.setPalette(palettes.select(0));
  std::vector<uint8_t> a(1600 * 40 * 3), b(1600 * 40 * 3);
  for (int pass = 0; pass < 3; ++pass) {
    const wxRect rect(pass * 300, 0, 1000, 40);
    unbounded.GetChartBitsNoLock(rect, a.data(), 1);
    bounded.GetChartBitsNoLock(rect, b.data(), 1);
    EXPECT_EQ(a, b) << pass;
    EXPECT_LE(bounded.cachedBytes(), 3000u);
  }
}

// Threads reading overlapping spans of one raster whose bound keeps only a
// few rows, so that rows are evicted while other threads decode them.
TEST(RowCacheBound, ManyThreadsReadingThroughATinyCacheGetTheSamePixels) {
  const MemoryChart chart(variedRuns(2000, 64));
  const PaletteSet palettes = testPalettes();
  auto stream = chart.stream();
  ChartRaster raster(*stream, chart.offsets, 2000, 64, kBits, true, 4000);
  raster.setPalette(palettes.select(0));
  std::vector<std::vector<uint8_t>> expected(64);
  for (int row = 0; row < 64; ++row) {
    std::vector<int> indices;
    for (int x = 0; x < 2000; ++x) indices.push_back(chart.image.at(x, row));
    expected[size_t(row)] = rgbOf(indices, *palettes.select(0));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      std::vector<uint8_t> out(2000 * 3);
      for (int k = 0; k < 400; ++k) {
        const int row = (k * 7 + t * 13) % 64, x0 = (k * 131 + t * 17) % 1500;
        if (!raster.GetRowPixels(out.data(), row, x0, 2000) ||
            !std::equal(out.begin(), out.begin() + (2000 - x0) * 3,
                        expected[size_t(row)].begin() + x0 * 3))
          wrong++;
      }
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(raster.cachedBytes(), 4000u);
}
