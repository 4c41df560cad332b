#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/filename.h>
#include <wx/wfstream.h>

#include "raster_fixture.h"

namespace {

// Colours may hold this value too: green of test entry 5 is 200 - 5 * 7 = 165. A single such byte
// inside a span therefore proves nothing; the tests look at bytes outside the span or at a whole
// span left unwritten.
constexpr uint8_t kCanary = 0xA5;

// The span is half open, x0 up to but not including x1, as in GetRowPixels. No clamping is done
// here, so callers must keep x1 within the image width.
std::vector<int> rowIndices(const bapfix::IndexImage &image, int row, int x0, int x1) {
  std::vector<int> out;
  for (int x = x0; x < x1; ++x) out.push_back(image.at(x, row));
  return out;
}

// Decodes a span into a buffer with canary bytes on both sides and checks
// that exactly the span's bytes were written.
std::vector<uint8_t> decodeGuarded(ChartRaster &raster, int row, int x0, int x1, int expectPixels,
                                   bool *ok = nullptr) {
  // 48 bytes are 16 pixels, so a run that overshoots the span by up to 16 pixels shows up in the
  // canary check.
  const size_t guard = 48;
  // The room is given by expectPixels and not by x1 - x0, since a span reaching past the chart
  // width is expected to yield fewer pixels than it asks for.
  std::vector<uint8_t> buf(guard * 2 + size_t(expectPixels) * 3, kCanary);
  const bool result = raster.GetRowPixels(buf.data() + guard, row, x0, x1);
  if (ok) *ok = result;
  for (size_t i = 0; i < guard; ++i) {
    EXPECT_EQ(buf[i], kCanary) << "written before the span at " << i;
    EXPECT_EQ(buf[buf.size() - 1 - i], kCanary) << "written past the span";
  }
  // If the call wrote nothing, the result is all canary bytes, which the failure tests compare
  // against.
  return std::vector<uint8_t>(buf.begin() + long(guard), buf.end() - long(guard));
}

struct Span {
  int row, x0, x1;
};

// The bool parameter goes to the raster as its last argument, the row cache switch, so that the
// same expectations hold with and without cached rows.
class RowDecode : public ::testing::TestWithParam<bool> {
 protected:
  RowDecode() : chart(variedRuns(1600, 4)), palettes(testPalettes()) {}
  // The raster reads from the caller's stream on later calls, so the stream must outlive the
  // raster returned.
  std::unique_ptr<ChartRaster> open(wxInputStream &stream) {
    auto raster = std::make_unique<ChartRaster>(stream, chart.offsets, chart.image.width,
                                                chart.image.height, kBits, GetParam());
    raster->setPalette(palettes.select(0));
    return raster;
  }
  MemoryChart chart;
  PaletteSet palettes;
};

}  // namespace

// Spans at and around the block boundaries, one-pixel spans, and runs that
// reach past the span end, each on a fresh raster (cold) and on one that
// has read every span before (warm).
TEST_P(RowDecode, SpansMatchTheImageExactly) {
  // Blocks are 512 pixels, so boundaries fall at 512, 1024 and 1536. {0, 511, 513} takes one pixel
  // from either side of a boundary, {3, 1024, 1025} only the first pixel of a block, and {3, 1599,
  // 1600} the last pixel of the row.
  const Span spans[] = {{0, 0, 1600},   {1, 512, 1600}, {2, 1024, 1100}, {3, 1024, 1025},
                        {0, 511, 513},  {1, 1023, 1025}, {2, 0, 1},      {3, 1599, 1600},
                        {0, 700, 701},  {1, 5, 6},       {2, 513, 514},  {3, 100, 200},
                        {0, 1536, 1600}, {1, 1535, 1537}, {2, 3, 704},   {3, 0, 512}};
  auto stream = chart.stream();
  auto warm = open(*stream);
  // Reading from column 0 up to x1 passes over the whole span to be checked later. The buffer is a
  // temporary that lives until the end of the statement, and x1 * 3 bytes are enough as the read
  // starts at 0.
  for (const Span &s : spans) warm->GetRowPixels(std::vector<uint8_t>(size_t(s.x1) * 3).data(), s.row, 0, s.x1);
  for (const Span &s : spans) {
    const std::vector<uint8_t> expected = rgbOf(rowIndices(chart.image, s.row, s.x0, s.x1), *palettes.select(0));
    // A new stream and raster for each span, so that neither cached rows nor the stream position
    // left by an earlier span can help this one.
    auto coldStream = chart.stream();
    auto cold = open(*coldStream);
    EXPECT_EQ(decodeGuarded(*cold, s.row, s.x0, s.x1, s.x1 - s.x0), expected)
        << "cold row " << s.row << " [" << s.x0 << "," << s.x1 << ")";
    EXPECT_EQ(decodeGuarded(*warm, s.row, s.x0, s.x1, s.x1 - s.x0), expected)
        << "warm row " << s.row << " [" << s.x0 << "," << s.x1 << ")";
  }
}

TEST_P(RowDecode, EndBeyondTheWidthIsClampedAndEmptySpansWriteNothing) {
  auto stream = chart.stream();
  auto raster = open(*stream);
  // The end 4000 is cut to the width 1600, which leaves 1600 - 1500 = 100 pixels; the canaries
  // show that nothing is written for the rest.
  EXPECT_EQ(decodeGuarded(*raster, 1, 1500, 4000, 100),
            rgbOf(rowIndices(chart.image, 1, 1500, 1600), *palettes.select(0)));
  bool ok = false;
  // Starting at the width leaves nothing after clamping. Like the span from 300 to 300 below, this
  // counts as success, not as a failed read.
  EXPECT_TRUE(decodeGuarded(*raster, 1, 1600, 1700, 0, &ok).empty());
  EXPECT_TRUE(ok);
  EXPECT_TRUE(decodeGuarded(*raster, 1, 300, 300, 0, &ok).empty());
  EXPECT_TRUE(ok);
}

TEST_P(RowDecode, RowsOutsideTheChartCannotBeRead) {
  auto stream = chart.stream();
  auto raster = open(*stream);
  // The chart has rows 0 to 3, so 4 is the first one past the end. The span is empty as well, yet
  // the call must fail: the row is judged even when there is nothing to decode.
  for (int row : {-1, 4, 1000}) {
    bool ok = true;
    decodeGuarded(*raster, row, 0, 0, 0, &ok);
    EXPECT_FALSE(ok) << row;
  }
}

// Runs the TEST_P tests twice, once per parameter value, and names the runs after the cache
// setting.
INSTANTIATE_TEST_SUITE_P(RowCache, RowDecode, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Cached" : "Uncached"; });

// Rows coded with their terminator before the width: everything from the
// terminator on is palette entry 0, also for spans whose block lies beyond it.
TEST(RowDecodeEnd, TerminatorBeforeTheWidthGivesEntryZero) {
  const bapfix::IndexImage image = variedRuns(1600, 3);
  bapfix::RowEncoding stopEarly;
  stopEarly.stopAt = 600;
  bapfix::RowEncoding lastRunLastByte;
  lastRunLastByte.omitTerminator = true;
  // Rows 0 and 1 stop after 600 pixels. Row 2 fills the width but has no terminator, so only the
  // end of its bytes tells where it stops.
  MemoryChart chart(image, {stopEarly, stopEarly, lastRunLastByte});
  const PaletteSet palettes = testPalettes();
  auto stream = chart.stream();
  ChartRaster raster(*stream, chart.offsets, 1600, 3, kBits, true);
  raster.setPalette(palettes.select(0));
  // Entry 0 is set to a real colour in the test palettes, so black written after the terminator
  // would not match.
  auto expected = [&](int row, int x0, int x1, int stop) {
    std::vector<int> indices;
    for (int x = x0; x < x1; ++x) indices.push_back(x < stop ? image.at(x, row) : 0);
    return rgbOf(indices, *palettes.select(0));
  };
  // The first span read starts at 1024, two blocks on from a row that ends in the block from 512
  // to 1023. The spans around 599 and 600 check the last coded pixel and the first one after it.
  const Span spans[] = {{0, 1024, 1100}, {0, 0, 1600}, {0, 590, 610},  {0, 599, 600},
                        {0, 600, 601},   {1, 512, 513}, {1, 1599, 1600}, {2, 1024, 1600},
                        {2, 0, 1600},    {2, 1599, 1600}};
  for (const Span &s : spans) {
    const int stop = s.row < 2 ? 600 : 1600;
    EXPECT_EQ(decodeGuarded(raster, s.row, s.x0, s.x1, s.x1 - s.x0), expected(s.row, s.x0, s.x1, stop))
        << "row " << s.row << " [" << s.x0 << "," << s.x1 << ")";
  }
}

// A row without terminator whose last run is one byte holding the last
// block boundary: the index walk stops at that byte and the span there is
// decoded from the row start.
TEST(RowDecodeEnd, LastRunInTheLastByteSendsLaterBlocksToTheRowStart) {
  bapfix::IndexImage image(1030, 1);
  // Colour 9 covers the six pixels 1024 to 1029, so its run starts exactly on a block boundary.
  // Earlier colours stay within 1 to 8 and change every 100 pixels, the last of them being 1 + 10
  // % 8 = 3 for columns 1000 to 1023.
  for (int x = 0; x < 1030; ++x) image.at(x, 0) = uint8_t(x >= 1024 ? 9 : 1 + (x / 100) % 8);
  bapfix::RowEncoding noTerminator;
  noTerminator.omitTerminator = true;
  MemoryChart chart(image, {noTerminator});
  ASSERT_EQ(chart.file.back() & 0x80, 0) << "the last run must be a single byte";
  const PaletteSet palettes = testPalettes();
  for (bool cached : {true, false}) {
    auto stream = chart.stream();
    ChartRaster raster(*stream, chart.offsets, 1030, 1, kBits, cached);
    raster.setPalette(palettes.select(0));
    for (const Span &s : {Span{0, 1024, 1030}, Span{0, 1029, 1030}, Span{0, 1000, 1030}, Span{0, 0, 1030}})
      EXPECT_EQ(decodeGuarded(raster, 0, s.x0, s.x1, s.x1 - s.x0),
                rgbOf(rowIndices(image, 0, s.x0, s.x1), *palettes.select(0)))
          << "[" << s.x0 << "," << s.x1 << ")";
  }
}

// A row whose last run wants more bytes than the row holds ends there, and a
// long run of one colour is cut at the span end with its last pixel written.
TEST(RowDecodeEnd, TruncatedRunEndsTheRowAndLongRunsAreCut) {
  std::vector<uint8_t> file(16, 0x1A);
  TableOffsets offsets;
  offsets.table.push_back(uint32_t(file.size()));
  std::vector<uint8_t> row;
  bapfix::appendVarint(row, 1);
  bapfix::appendRun(row, 3, 20, kBits);
  bapfix::appendRun(row, 5, 2000, kBits);
  // Dropping the last byte leaves the run of colour 5 unfinished, so none of its pixels may
  // appear. The row ends after the 20 pixels of colour 3, and columns 20 to 999 show entry 0.
  row.pop_back();
  for (uint8_t b : row) file.push_back(b);
  offsets.table.push_back(uint32_t(file.size()));
  // Equal start and end offsets make an empty row, which decodes to entry 0 throughout. That
  // differs from an end below the start, which makes the read fail.
  offsets.table.push_back(uint32_t(file.size()));  // the second row holds no bytes at all
  const PaletteSet palettes = testPalettes();
  wxMemoryInputStream stream(file.data(), file.size());
  ChartRaster raster(stream, offsets, 1000, 2, kBits, true);
  raster.setPalette(palettes.select(0));

  std::vector<int> indices(1000, 0);
  for (int x = 0; x < 20; ++x) indices[size_t(x)] = 3;
  EXPECT_EQ(decodeGuarded(raster, 0, 0, 1000, 1000), rgbOf(indices, *palettes.select(0)));
  // This span lies inside the run of 20, which must be cut at both ends. The next one takes only
  // the last pixel of that run, and the one from 600 starts in a block that the coded pixels never
  // reach.
  EXPECT_EQ(decodeGuarded(raster, 0, 2, 12, 10), rgbOf(std::vector<int>(10, 3), *palettes.select(0)));
  EXPECT_EQ(decodeGuarded(raster, 0, 19, 20, 1), rgbOf({3}, *palettes.select(0)));
  EXPECT_EQ(decodeGuarded(raster, 0, 600, 700, 100), rgbOf(std::vector<int>(100, 0), *palettes.select(0)));
  EXPECT_EQ(decodeGuarded(raster, 1, 0, 1000, 1000), rgbOf(std::vector<int>(1000, 0), *palettes.select(0)));
}

TEST(RowDecodePalette, SchemeChangeDecodesCachedRowsThroughTheNewPalette) {
  MemoryChart chart(variedRuns(1200, 2));
  const PaletteSet palettes = testPalettes();
  auto stream = chart.stream();
  ChartRaster raster(*stream, chart.offsets, 1200, 2, kBits, true);
  raster.setPalette(palettes.select(1));
  EXPECT_EQ(decodeGuarded(raster, 1, 0, 1200, 1200),
            rgbOf(rowIndices(chart.image, 1, 0, 1200), *palettes.select(0)))
      << "DAY is a copy of RGB";
  const size_t cached = raster.cachedBytes();
  // The expected pixels now come from scheme 3 while the cached size must not move, so the palette
  // is applied when a span is decoded and is no part of what the cache counts.
  raster.setPalette(palettes.select(3));
  EXPECT_EQ(decodeGuarded(raster, 1, 0, 1200, 1200),
            rgbOf(rowIndices(chart.image, 1, 0, 1200), *palettes.select(3)));
  EXPECT_EQ(raster.cachedBytes(), cached) << "the row cache is not rebuilt";
}

TEST(RowDecodePalette, IndicesWithoutEntryAndNoPaletteAreBlack) {
  MemoryChart chart(variedRuns(700, 1));
  PaletteSet small;
  small.AddPalette("RGB/1,255,255,255", 0);
  small.AddPalette("RGB/2,1,2,3", 0);
  small.complete();
  auto stream = chart.stream();
  ChartRaster raster(*stream, chart.offsets, 700, 1, kBits, true);
  // Row 0 is one pixel of colour 1, three of colour 8 and 696 of colour 15. With the small palette
  // only pixel 0 finds an entry; the others have none.
  std::vector<int> indices = rowIndices(chart.image, 0, 0, 700);
  EXPECT_EQ(decodeGuarded(raster, 0, 0, 700, 700), rgbOf(std::vector<int>(700, 0), Palette()));
  raster.setPalette(small.select(0));
  EXPECT_EQ(decodeGuarded(raster, 0, 0, 700, 700), rgbOf(indices, *small.select(0)));
}

namespace {
// The two values replace neighbouring offsets: the start of the row under test and the start of
// the next row, which is also where the tested row ends. The first test below puts them at entries
// 1 and 2, the second at 2 and 3.
struct BrokenRow {
  const char *name;
  std::vector<uint32_t> table;  // entries for rows 0 and 1 (1 is the row under test)
};
}  // namespace

// A broken offset entry: the call fails, writes nothing and the row stays
// uncached, so that a later call with a good table reads it.
TEST(RowDecodeFailure, UnreadableRowsFailAndStayUncached) {
  MemoryChart chart(variedRuns(800, 3));
  const uint32_t r1 = chart.offsets.table[1], r2 = chart.offsets.table[2];
  const uint32_t size = uint32_t(chart.file.size());
  // Offsets are unsigned, so with a decreasing pair end minus start wraps to a huge length. The
  // pair beyond the file is in order and only 10 bytes apart, so the difference alone does not
  // show that it is bad; it has to be held against the file size.
  const BrokenRow cases[] = {
      {"zero start", {0, r2}},         {"zero end", {r1, 0}},
      {"decreasing", {r2, r1}},        {"end beyond the file", {r1, size + 1}},
      {"start beyond the file", {size + 10, size + 20}},
      {"huge difference", {r1, 0xFFFFFFF0u}},
  };
  const PaletteSet palettes = testPalettes();
  const std::vector<uint8_t> good = rgbOf(rowIndices(chart.image, 1, 0, 800), *palettes.select(0));
  for (const BrokenRow &c : cases) {
    TableOffsets offsets = chart.offsets;
    offsets.table[1] = c.table[0];
    offsets.table[2] = c.table[1];
    auto stream = chart.stream();
    ChartRaster raster(*stream, offsets, 800, 3, kBits, true);
    raster.setPalette(palettes.select(0));
    bool ok = true;
    const std::vector<uint8_t> out = decodeGuarded(raster, 1, 0, 800, 800, &ok);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), kCanary)) << c.name;
    // A raster that has read nothing serves as the measure, so the check does not assume that an
    // empty cache counts as zero bytes.
    EXPECT_EQ(raster.cachedBytes(), ChartRaster(*stream, offsets, 800, 3, kBits, true).cachedBytes())
        << c.name << ": nothing kept";
    // The table is mended in place under the same raster. The read can only succeed if the offsets
    // are asked for again on each attempt and the earlier failure was not remembered.
    offsets.table = chart.offsets.table;
    EXPECT_EQ(decodeGuarded(raster, 1, 0, 800, 800, &ok), good) << c.name;
    EXPECT_TRUE(ok) << c.name;
  }
}

// Rows read together for a band are the rows read one by one, whatever the
// offset table says: rows whose offsets lie are left to be read, and fail,
// one by one.
TEST(RowDecodeFailure, RowsReadTogetherAreTheRowsReadOneByOne) {
  MemoryChart chart(variedRuns(800, 6));
  const uint32_t r2 = chart.offsets.table[2], r3 = chart.offsets.table[3];
  const uint32_t size = uint32_t(chart.file.size());
  // Entries 2 and 3 also end row 1 and start row 3, so neighbours change too. With the decreasing
  // pair, row 1 runs from its own start to r3 and takes in the bytes of row 2, while row 3 starts
  // at r2. What such rows decode to does not matter, only that both rasters agree.
  const BrokenRow cases[] = {
      {"none", {r2, r3}},          {"zero start", {0, r3}},
      {"decreasing", {r3, r2}},    {"end beyond the file", {r2, size + 1}},
      {"huge difference", {r2, 0xFFFFFFF0u}},
  };
  const PaletteSet palettes = testPalettes();
  for (const BrokenRow &c : cases) {
    TableOffsets offsets = chart.offsets;
    offsets.table[2] = c.table[0];
    offsets.table[3] = c.table[1];
    // Each raster has its own stream, so that the reads of one do not move the position of the
    // other.
    auto together = chart.stream(), alone = chart.stream();
    ChartRaster fetched(*together, offsets, 800, 6, kBits, true);
    ChartRaster single(*alone, offsets, 800, 6, kBits, true);
    fetched.setPalette(palettes.select(0));
    single.setPalette(palettes.select(0));
    fetched.fetchRows(0, 6);
    for (int row = 0; row < 6; ++row) {
      bool okFetched = true, okSingle = true;
      EXPECT_EQ(decodeGuarded(fetched, row, 0, 800, 800, &okFetched),
                decodeGuarded(single, row, 0, 800, 800, &okSingle))
          << c.name << ", row " << row;
      EXPECT_EQ(okFetched, okSingle) << c.name << ", row " << row;
    }
    // Compared after all rows were asked for one by one: fetching ahead must not leave more rows
    // cached, such as broken ones, nor fewer.
    EXPECT_EQ(fetched.cachedRows(), single.cachedRows()) << c.name;
  }
}

// A stream over the test's bytes that keeps the largest read asked of it.
class ReadRecordingStream : public wxInputStream {
 public:
  explicit ReadRecordingStream(const std::vector<uint8_t> &bytes) : m_bytes(bytes) {}
  wxFileOffset GetLength() const override { return wxFileOffset(m_bytes.size()); }
  bool IsSeekable() const override { return true; }
  size_t largestRead() const { return m_largest; }
  int reads() const { return m_reads; }

 protected:
  size_t OnSysRead(void *buffer, size_t size) override {
    m_reads++;
    m_largest = std::max(m_largest, size);
    const size_t n = m_at < m_bytes.size() ? std::min(size, m_bytes.size() - m_at) : 0;
    std::memcpy(buffer, m_bytes.data() + m_at, n);
    m_at += n;
    if (n == 0) m_lasterror = wxSTREAM_EOF;
    return n;
  }
  wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override {
    const wxFileOffset from = mode == wxFromStart     ? 0
                              : mode == wxFromCurrent ? wxFileOffset(m_at)
                                                      : wxFileOffset(m_bytes.size());
    m_at = size_t(from + pos);
    return wxFileOffset(m_at);
  }
  wxFileOffset OnSysTell() const override { return wxFileOffset(m_at); }

 private:
  const std::vector<uint8_t> &m_bytes;
  size_t m_at = 0;
  size_t m_largest = 0;
  int m_reads = 0;
};

// A chart whose rows take at most an eighth of its row cache has them read
// in one read when it opens; every row then decodes from them with no
// further read. Larger ones are read as they are drawn.
TEST(RowsReadWhole, ASmallChartIsReadOnceWhenItOpens) {
  const MemoryChart chart(variedRuns(1600, 40));
  const PaletteSet palettes = testPalettes();
  const size_t rowBytes = chart.file.size() - chart.offsets.table.front();
  for (const size_t cacheBytes : {rowBytes * 8, rowBytes * 8 - 8}) {
    ReadRecordingStream stream(chart.file);
    ChartRaster raster(stream, chart.offsets, 1600, 40, kBits, true, cacheBytes);
    raster.setPalette(palettes.select(0));
    const bool whole = cacheBytes >= rowBytes * 8;
    EXPECT_EQ(stream.reads(), whole ? 1 : 0) << cacheBytes;
    for (int row = 0; row < 40; ++row)
      EXPECT_EQ(decodeGuarded(raster, row, 0, 1600, 1600),
                rgbOf(rowIndices(chart.image, row, 0, 1600), *palettes.select(0)))
          << "row " << row;
    if (whole)
      EXPECT_EQ(stream.reads(), 1);
    else
      EXPECT_GE(stream.reads(), 40);
  }
}

// Rows of one pixel each: every row is about `width` bytes in the file.
bapfix::IndexImage singlePixelRuns(int width, int height) {
  bapfix::IndexImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.at(x, y) = uint8_t(1 + (x + y) % 2);
  return image;
}

// A band's rows are read together in pieces of at most an eighth of the row
// cache, and of at most 4 MiB: a band of a large chart never takes one
// buffer the size of all its rows.
TEST(RowDecodeFailure, RowsReadTogetherAreReadInBoundedPieces) {
  const struct {
    const char *name;
    int height;
    size_t cacheBytes;
    size_t largestRead;
  } cases[] = {
      {"an eighth of a small cache", 40, size_t(256) << 10, size_t(32) << 10},
      {"4 MiB of the usual cache", 1100, kDefaultRowCacheBytes, size_t(4) << 20},
  };
  const PaletteSet palettes = testPalettes();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChart chart(singlePixelRuns(4000, c.height));
    ASSERT_GT(chart.file.size(), c.largestRead);  // the band is more than one piece
    ReadRecordingStream stream(chart.file);
    ChartRaster raster(stream, chart.offsets, 4000, c.height, kBits, true, c.cacheBytes);
    raster.setPalette(palettes.select(0));
    raster.fetchRows(0, c.height);
    EXPECT_LE(stream.largestRead(), c.largestRead);
    // Read together, not one by one.
    EXPECT_GT(stream.largestRead(), c.largestRead / 2);
    for (const int row : {0, c.height / 2, c.height - 1})
      EXPECT_EQ(decodeGuarded(raster, row, 0, 4000, 4000),
                rgbOf(rowIndices(chart.image, row, 0, 4000), *palettes.select(0)))
          << "row " << row;
  }
}

TEST(RowDecodeFailure, ShortReadFailsAndTheNextRowStillReads) {
  MemoryChart chart(variedRuns(800, 3));
  // Three bytes of row 2 remain, but the stream claims the full length. The offsets therefore look
  // valid, and the failure comes only when the read returns too few bytes.
  const size_t cut = chart.offsets.table[2] + 3;
  ShortStream stream(chart.file.data(), cut, wxFileOffset(chart.file.size()));
  const PaletteSet palettes = testPalettes();
  ChartRaster raster(stream, chart.offsets, 800, 3, kBits, true);
  raster.setPalette(palettes.select(0));
  bool ok = true;
  decodeGuarded(raster, 2, 0, 800, 800, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(decodeGuarded(raster, 0, 0, 800, 800, &ok), rgbOf(rowIndices(chart.image, 0, 0, 800), *palettes.select(0)));
  EXPECT_TRUE(ok) << "a failed read leaves the stream usable";
}

TEST(RowDecodeFailure, ColourBitsOutsideOneToSevenReadNothing) {
  MemoryChart chart(variedRuns(100, 1));
  // Offsets and bytes are good here and coded with 4 bits, so the bit count given to the raster is
  // the only reason to fail.
  for (int bits : {0, 8, -3}) {
    auto stream = chart.stream();
    ChartRaster raster(*stream, chart.offsets, 100, 1, bits, true);
    bool ok = true;
    decodeGuarded(raster, 0, 0, 100, 100, &ok);
    EXPECT_FALSE(ok) << bits;
  }
}

// Every colour-bit count, with each row read from a file through a buffered
// stream in order (no seeks) and then backwards (without the row cache, a
// seek per row).
TEST(RowDecodeFile, WholeChartFromAFileAtEveryColourDepth) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::string dir = ::testing::TempDir() + "raster_file_" + std::to_string(getpid());
  ASSERT_TRUE(wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  for (int bits = 1; bits <= 7; ++bits) {
    bapfix::MercatorChartOptions options;
    options.width = 1100;
    options.height = 40;
    options.bitsPerPixel = bits;
    bapfix::BapDraft draft = bapfix::makeMercatorChart(options);
    // Index 0 is left out: 1 bit gives the single colour 1, and 7 bits give colours 1 to 127.
    const int colours = (1 << bits) - 1;
    // The colour changes every 1 + y % 37 pixels: each pixel in row 0, every 37 pixels in row 36,
    // and each pixel again in row 37. At 1 bit everything modulo 1 is 0, so each row is a single
    // run of colour 1.
    for (int y = 0; y < draft.image.height; ++y)
      for (int x = 0; x < draft.image.width; ++x)
        draft.image.at(x, y) = uint8_t(1 + ((x / (1 + y % 37)) + y) % colours);
    const bapfix::BapFile file = bapfix::encodeBap(draft);
    const std::string path = dir + "/depth" + std::to_string(bits) + ".BAP";
    ASSERT_TRUE(bapfix::writeFile(path, file.bytes));

    PaletteSet palettes;
    for (int i = 1; i <= colours; ++i) palettes.AddPalette(paletteLine("RGB", i, testColour(0, i)).c_str(), 0);
    palettes.complete();
    TableOffsets offsets;
    offsets.table = file.rowOffsets;
    for (bool cached : {true, false}) {
    // The buffered stream reads through the file stream, so the file stream is declared first and
    // destroyed last. Both are opened anew for each cache setting and start at the beginning of
    // the file.
    wxFileInputStream fileStream(path);
    wxBufferedInputStream stream(fileStream);
    ChartRaster raster(stream, offsets, options.width, options.height, bits, cached);
    raster.setPalette(palettes.select(0));
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < options.height; ++k) {
        const int y = pass == 0 ? k : options.height - 1 - k;
        std::vector<uint8_t> out(size_t(options.width) * 3);
        ASSERT_TRUE(raster.GetRowPixels(out.data(), y, 0, options.width)) << bits << " row " << y;
        ASSERT_EQ(out, rgbOf(rowIndices(draft.image, y, 0, options.width), *palettes.select(0)))
            << bits << " bits, row " << y;
      }
    }
    }
    // The streams have gone out of scope by now, so the file is closed. It has to be removed
    // before the directory, as Rmdir without flags removes only an empty one.
    std::remove(path.c_str());
  }
  wxFileName::Rmdir(dir);
}

// Rows written by hand: a stored row number, then one run of colour 3 over
// the whole 10-pixel row (4 colour bits: 0x80 | 3 << 3, then 9) and the
// terminator. A row whose number is neither its own (from 0) nor one more
// (from 1) is counted as damaged, once per read, and drawn as stored.
TEST(RowDecodeNumbers, RowsWhoseStoredNumberIsNotTheirsAreCountedAndDrawn) {
  const struct {
    const char *name;
    std::vector<std::vector<uint8_t>> numbers;  // the bytes of rows 0, 1, 2's numbers
    uint64_t damaged;
  } cases[] = {
      {"numbered from 0", {{0x00}, {0x01}, {0x02}}, 0},
      {"numbered from 1", {{0x01}, {0x02}, {0x03}}, 0},
      {"row 2 says 0", {{0x01}, {0x02}, {0x00}}, 1},
      {"row 1 says 130", {{0x01}, {0x81, 0x02}, {0x03}}, 1},
      {"row 0 says 2", {{0x02}, {0x02}, {0x03}}, 1},
      {"huge numbers", {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0x02}, {0x8F, 0x8F, 0x00}}, 2},
      {"number cut off by the row's end", {{0x01}, {0x02}, {0x83}}, 1},
  };
  const PaletteSet palettes = testPalettes();
  const std::vector<uint8_t> full = rgbOf(std::vector<int>(10, 3), *palettes.select(0));
  for (const auto &c : cases) {
    std::vector<uint8_t> file(16, 0x1A);
    TableOffsets offsets;
    for (size_t row = 0; row < 3; ++row) {
      offsets.table.push_back(uint32_t(file.size()));
      file.insert(file.end(), c.numbers[row].begin(), c.numbers[row].end());
      const bool cut = row == 2 && std::string(c.name).find("cut off") != std::string::npos;
      if (!cut) file.insert(file.end(), {uint8_t(0x80 | 3 << 3), 0x09, 0x00});
    }
    offsets.table.push_back(uint32_t(file.size()));
    for (bool cached : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (cached ? ", cached" : ", uncached"));
      wxMemoryInputStream stream(file.data(), file.size());
      ChartRaster raster(stream, offsets, 10, 3, kBits, cached);
      raster.setPalette(palettes.select(0));
      for (int row = 0; row < 2; ++row) EXPECT_EQ(decodeGuarded(raster, row, 0, 10, 10), full);
      bool ok = false;
      const bool cut = std::string(c.name).find("cut off") != std::string::npos;
      EXPECT_EQ(decodeGuarded(raster, 2, 0, 10, 10, &ok),
                cut ? rgbOf(std::vector<int>(10, 0), *palettes.select(0)) : full);
      EXPECT_TRUE(ok) << "a damaged row is still read";
      EXPECT_EQ(raster.damagedRows(), c.damaged);
      EXPECT_EQ(raster.unreadableRows(), 0u);
    }
  }
}
