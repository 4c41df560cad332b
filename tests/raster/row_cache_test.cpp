// The row cache bounded in bytes: the least recently used rows make room
// once nobody reads the cache, a row found stays while its reading lasts,
// a row read by several bands at once is kept once, and a raster read far
// beyond the bound (a very wide chart of tiny rows, rows read on many
// threads) keeps within it and still decodes every pixel.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "long_run_rows.h"
#include "raster_fixture.h"
#include "row_cache.h"

namespace {

// A row whose bytes and index take about `bytes` in all.
std::unique_ptr<CachedRow> rowOf(size_t bytes) {
  auto row = std::make_unique<CachedRow>();
  const size_t overhead = row->memoryBytes();
  row->rowBytes.assign(bytes > overhead ? bytes - overhead : 0, 7);
  return row;
}

const size_t kRowBytes = rowOf(1000)->memoryBytes();

// Keeps a row of about `bytes` in a reading of its own; whether it was kept.
bool keepAlone(RowCache &cache, int row, size_t bytes = 1000) {
  const RowCache::Reading reading(cache);
  std::unique_ptr<CachedRow> entry = rowOf(bytes);
  const CachedRow *kept = cache.keep(row, entry);
  return kept && !entry;
}

bool foundAlone(RowCache &cache, int row) {
  const RowCache::Reading reading(cache);
  return cache.find(row) != nullptr;
}

}  // namespace

// A row the bound turns away is read by its reader all the same; once the
// reading ends, the rows used least recently make room for it, the age of
// a row found counting as its use.
TEST(RowCacheBound, RowsUsedLeastRecentlyMakeRoomOnceTheReadingEnds) {
  RowCache cache(kRowBytes * 3, 10);
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(keepAlone(cache, row)) << row;
  EXPECT_EQ(cache.rows(), 3u);
  EXPECT_TRUE(foundAlone(cache, 0));  // row 0 is now the most recent; row 1 the least
  {
    const RowCache::Reading reading(cache);
    std::unique_ptr<CachedRow> entry = rowOf(1000);
    EXPECT_EQ(cache.keep(3, entry), entry.get()) << "turned away, left with its reader";
    EXPECT_EQ(cache.rows(), 3u) << "nothing is let go while the reading lasts";
  }
  EXPECT_FALSE(foundAlone(cache, 1));
  for (int row : {0, 2}) EXPECT_TRUE(foundAlone(cache, row)) << row;
  EXPECT_TRUE(keepAlone(cache, 3));
  EXPECT_LE(cache.bytes(), cache.limit());

  // A row twice the size makes the two least recent go.
  EXPECT_FALSE(keepAlone(cache, 4, 2 * kRowBytes));
  EXPECT_FALSE(foundAlone(cache, 0));
  EXPECT_FALSE(foundAlone(cache, 2));
  EXPECT_TRUE(foundAlone(cache, 3));
  EXPECT_TRUE(keepAlone(cache, 4, 2 * kRowBytes));
  EXPECT_EQ(cache.rows(), 2u);
  EXPECT_LE(cache.bytes(), cache.limit());
}

// Charts open side by side keep no more rows than the bound over them all:
// the cache used least recently lets go first, and a cache that ends gives
// its bytes back.
TEST(RowCacheBound, AllCachesTogetherStayWithinTheirBound) {
  const size_t before = allRowCachesBytes();
  setAllRowCachesLimit(before + kRowBytes * 5);
  {
    RowCache a(kRowBytes * 4, 10), b(kRowBytes * 4, 10), c(kRowBytes * 4, 10);
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(keepAlone(a, row)) << row;
    EXPECT_TRUE(keepAlone(b, 0));
    EXPECT_FALSE(keepAlone(b, 1)) << "beyond the bound over all caches";
    EXPECT_EQ(a.rows(), 3u) << "the cache used least recently let go of its oldest row";
    EXPECT_FALSE(foundAlone(a, 0));
    EXPECT_TRUE(keepAlone(b, 1));
    EXPECT_EQ(allRowCachesBytes(), before + kRowBytes * 5);

    // a is now the more recent: b lets go of its least recent row.
    EXPECT_FALSE(keepAlone(a, 4));
    EXPECT_TRUE(keepAlone(a, 4));
    EXPECT_EQ(a.rows(), 4u);
    EXPECT_EQ(b.rows(), 1u);
    EXPECT_TRUE(foundAlone(b, 1));
    EXPECT_EQ(c.rows(), 0u);
    EXPECT_EQ(allRowCachesBytes(), a.bytes() + b.bytes() + before);
  }
  EXPECT_EQ(allRowCachesBytes(), before);
  setAllRowCachesLimit(0);
}

// A cache that another thread reads lets go of nothing, even when it is the
// one used least recently: its rows go once that reading has ended.
TEST(RowCacheBound, ACacheBeingReadKeepsItsRowsUntilTheReadingEnds) {
  const size_t before = allRowCachesBytes();
  setAllRowCachesLimit(before + kRowBytes * 2);
  {
    RowCache a(kRowBytes * 4, 10), b(kRowBytes * 4, 10);
    EXPECT_TRUE(keepAlone(b, 0));
    EXPECT_TRUE(keepAlone(b, 1));
    std::promise<const CachedRow *> found;
    std::promise<void> done;
    std::thread band([&] {
      const RowCache::Reading reading(b);
      found.set_value(b.find(0));
      done.get_future().wait();
    });
    const CachedRow *held = found.get_future().get();
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(keepAlone(a, 0));
    EXPECT_EQ(b.rows(), 2u) << "rows were let go while a band read them";
    EXPECT_EQ(held->rowBytes.front(), 7);
    done.set_value();
    band.join();
    EXPECT_FALSE(keepAlone(a, 0));
    EXPECT_EQ(b.rows(), 1u);
    EXPECT_TRUE(keepAlone(a, 0));
  }
  setAllRowCachesLimit(0);
}

TEST(RowCacheBound, ARowLargerThanTheBoundIsNeverKeptAndARowKeptTwiceIsCountedOnce) {
  RowCache cache(10000, 10);
  EXPECT_TRUE(keepAlone(cache, 0, 3000));
  EXPECT_FALSE(keepAlone(cache, 1, 20000));
  EXPECT_EQ(cache.rows(), 1u);
  EXPECT_TRUE(foundAlone(cache, 0)) << "a row that never fits makes no room";
  const RowCache::Reading reading(cache);
  std::unique_ptr<CachedRow> first = rowOf(3000), second = rowOf(4000);
  const CachedRow *kept = cache.keep(2, first);
  EXPECT_EQ(cache.keep(2, second), kept);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(cache.rows(), 2u);
  EXPECT_EQ(cache.bytes(), cache.find(0)->memoryBytes() + kept->memoryBytes());
  EXPECT_EQ(cache.keep(10, second), nullptr) << "no row beyond the table";
}

// Bands meeting at a boundary read the same row at once: each keeps its own
// copy, and all read the one copy kept first.
TEST(RowCacheBound, ARowReadByManyBandsAtOnceIsKeptOnceForAll) {
  constexpr int kBands = 8;
  for (int round = 0; round < 20; ++round) {
    RowCache cache(kRowBytes * 4, 1000);
    std::vector<const CachedRow *> read(kBands);
    std::atomic<int> ready{0};
    std::vector<std::thread> bands;
    for (int k = 0; k < kBands; ++k)
      bands.emplace_back([&, k] {
        const RowCache::Reading reading(cache);
        std::unique_ptr<CachedRow> entry = rowOf(1000);
        for (ready++; ready < kBands;) std::this_thread::yield();
        read[size_t(k)] = cache.keep(999, entry);
      });
    for (std::thread &t : bands) t.join();
    ASSERT_NE(read[0], nullptr);
    for (const CachedRow *row : read) EXPECT_EQ(row, read[0]);
    EXPECT_EQ(cache.rows(), 1u);
    EXPECT_EQ(cache.bytes(), kRowBytes);
    EXPECT_TRUE(foundAlone(cache, 999));
  }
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
