/*
 * Renders rectangles of a 16 x 16 chart through RenderScaledRect and compares the output with
 * colours worked out from the chart's palette indices, or with a second rendering of the same
 * source. The fixture owns the chart, palettes, stream and raster; its helpers give the expected
 * colour of a pixel or block and read a pixel back from a buffer. Buffers start filled with a
 * marker byte, so black that was rendered can be told from bytes left alone. Averaging,
 * subsampling, magnification, refused scales and 32-bit output are covered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "raster_fixture.h"
#include "scaled_render.h"

namespace {

// Must not be 0, since pixels outside the chart are expected to be written as 0, 0, 0.
constexpr uint8_t kUntouched = 0xAB;
// The tests' rectangles and expected columns are literals that assume 16: source x 13 with width 3
// ends on the last chart column, 15. Changing this means reworking them.
constexpr int kSize = 16;

// Every pixel its own run, so any wrong column or row shows.
bapfix::IndexImage checkerImage() {
  // Indices run from 1 to 15, so entry 0 never occurs in the image. Modulo 15, neighbours differ
  // by 5 across and by 3 down, so adjacent pixels never share an index.
  bapfix::IndexImage image(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) image.at(x, y) = uint8_t(1 + (x * 5 + y * 3) % 15);
  return image;
}

// GoogleTest builds a new fixture for each test, so no raster state passes between tests; cases
// looped over inside one test do share the raster.
class ScaledRender : public ::testing::Test {
 protected:
  ScaledRender()
      : chart(checkerImage()), palettes(testPalettes()), stream(chart.stream()),
        raster(*stream, chart.offsets, kSize, kSize, kBits, true) {
    raster.setPalette(palettes.select(0));
  }
  // Expected R, G, B of one chart pixel. A palette entry holds red in its low byte, then green,
  // then blue, and coordinates off the chart give black instead of indexing the image.
  std::vector<int> pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return {0, 0, 0};
    const uint32_t c = palettes.select(0)->entry(chart.image.at(x, y));
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
  }
  // Reads back destination row i, column j. The stride counts pixels, not bytes, and the order is
  // row first, whereas pixel() takes x first.
  std::vector<int> out(const std::vector<uint8_t> &buf, int stride, int i, int j) const {
    const size_t at = (size_t(i) * size_t(stride) + size_t(j)) * 3;
    return {buf[at], buf[at + 1], buf[at + 2]};
  }
  // Per-channel truncated mean of the n x n chart block at (x, y).
  std::vector<int> average(int x, int y, int n) const {
    // Sums are divided once at the end, so truncation happens a single time: four values adding up
    // to 7 give 1. Block pixels off the chart add 0 but still count in the divisor.
    std::vector<int> sum(3, 0);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        for (int k = 0; k < 3; ++k) sum[size_t(k)] += pixel(x + c, y + r)[size_t(k)];
    for (int &s : sum) s /= n * n;
    return sum;
  }
  // Declaration order matters: members are constructed in this order, the stream is made from the
  // chart, and the raster takes a reference to the stream. Destruction runs in reverse, so the
  // raster goes first.
  MemoryChart chart;
  PaletteSet palettes;
  std::unique_ptr<wxMemoryInputStream> stream;
  ChartRaster raster;
};

}  // namespace

TEST_F(ScaledRender, SmoothAveragesSquareBlocks) {
  std::vector<uint8_t> buf(8 * 8 * 3, kUntouched);
  ASSERT_TRUE(RenderScaledRect(raster, buf.data(), wxRect(0, 0, 16, 16), wxRect(0, 0, 8, 8), 8, 2.0,
                               SCALE_SMOOTH, 2.0));
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) EXPECT_EQ(out(buf, 8, i, j), average(2 * j, 2 * i, 2)) << i << "," << j;
}

// Factor 3 from x = 4: blocks of 3 x 3; columns whose block starts beyond
// the chart's right edge are black.
TEST_F(ScaledRender, SmoothBeyondTheRightEdgeIsBlack) {
  // The six blocks start at x = 4, 7, 10, 13, 16 and 19. The fourth covers 13 to 15 and just fits;
  // the last two start past column 15.
  const wxRect source(4, 0, 18, 15);
  std::vector<uint8_t> buf(6 * 5 * 3, kUntouched);
  ASSERT_TRUE(RenderScaledRect(raster, buf.data(), source, wxRect(0, 0, 6, 5), 6, 3.0, SCALE_SMOOTH, 3.0));
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 6; ++j) {
      const std::vector<int> expected = j < 4 ? average(4 + 3 * j, 3 * i, 3) : std::vector<int>{0, 0, 0};
      EXPECT_EQ(out(buf, 6, i, j), expected) << i << "," << j;
    }
}

// A strip (as a pan exposes) gets exactly the pixels a whole rendering gives
// it and nothing outside it is written, also at a factor whose last blocks
// run past the source's right edge.
TEST_F(ScaledRender, SmoothStripsMatchTheWholeRendering) {
  const struct {
    wxRect source;
    double factor;
    wxRect strip;
  } cases[] = {
      {wxRect(0, 0, 16, 16), 2.0, wxRect(2, 3, 1, 2)},
      {wxRect(0, 0, 16, 16), 2.0, wxRect(6, 0, 2, 8)},
      {wxRect(-4, 2, 16, 12), 2.0, wxRect(0, 0, 3, 6)},
      {wxRect(1, 0, 15, 16), 2.5, wxRect(4, 0, 2, 6)},
      {wxRect(1, 0, 15, 16), 2.5, wxRect(1, 2, 2, 2)},
      {wxRect(2, 0, 13, 16), 3.7, wxRect(3, 0, 1, 4)},  // the last block runs past the source
      {wxRect(4, 0, 18, 15), 3.0, wxRect(3, 1, 3, 3)},  // reaches beyond the chart's right edge
  };
  for (const auto &c : cases) {
    // The whole rendering's size is the source size over the factor, rounded to nearest: 13 / 3.7
    // = 3.51 gives 4 columns and 16 / 3.7 = 4.32 gives 4 rows. Column 3 then spans 11.1 to 14.8 of
    // a source only 13 wide.
    const int w = int(std::lround(c.source.width / c.factor)), h = int(std::lround(c.source.height / c.factor));
    std::vector<uint8_t> whole(size_t(w) * size_t(h) * 3, kUntouched);
    ASSERT_TRUE(RenderScaledRect(raster, whole.data(), c.source, wxRect(0, 0, w, h), w, c.factor,
                                 SCALE_SMOOTH, c.factor));
    // Same size and stride as the whole rendering, because a strip is written at its own place in
    // the destination and not at the buffer's start. Both buffers can then be compared at equal i
    // and j.
    std::vector<uint8_t> strip(whole.size(), kUntouched);
    ASSERT_TRUE(RenderScaledRect(raster, strip.data(), c.source, c.strip, w, c.factor, SCALE_SMOOTH,
                                 c.factor));
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        const bool in = c.strip.Contains(j, i);
        EXPECT_EQ(out(strip, w, i, j), in ? out(whole, w, i, j) : std::vector<int>(3, kUntouched))
            << "factor " << c.factor << " strip " << c.strip.x << "," << c.strip.y << " at " << i << "," << j;
      }
  }
}

TEST_F(ScaledRender, SubsampleTakesEveryFactorthPixel) {
  // 16 / 4 gives 4 columns, taken from chart columns 0, 4, 8 and 12 with no averaging.
  std::vector<uint8_t> buf(4 * 4 * 3, kUntouched);
  ASSERT_TRUE(RenderScaledRect(raster, buf.data(), wxRect(0, 0, 16, 16), wxRect(0, 0, 4, 4), 4, 4.0,
                               SCALE_SUBSAMPLE, 4.0));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(out(buf, 4, i, j), pixel(4 * j, 4 * i)) << i << "," << j;
}

// Factor 2.5 from x = -3, y = 1 in 16-bit fixed point: columns -3, -0.5,
// 2, 4.5 and rows 1, 3.5, 6, 8.5 of the chart, black left of it.
TEST_F(ScaledRender, SubsampleFixedPointStepsAndLeftPadding) {
  std::vector<uint8_t> buf(4 * 4 * 3, kUntouched);
  ASSERT_TRUE(RenderScaledRect(raster, buf.data(), wxRect(-3, 1, 10, 10), wxRect(0, 0, 4, 4), 4, 2.5,
                               SCALE_SUBSAMPLE, 2.5));
  const int rows[] = {1, 3, 6, 8};
  // Positions are rounded down, so -0.5 becomes -1 and is black; cutting towards zero would
  // wrongly show chart column 0 there. Likewise 4.5 gives 4, and row 3.5 gives 3.
  const int columns[] = {-1, -1, 2, 4};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const std::vector<int> expected = columns[j] < 0 ? std::vector<int>{0, 0, 0} : pixel(columns[j], rows[i]);
      EXPECT_EQ(out(buf, 4, i, j), expected) << i << "," << j;
    }
}

TEST_F(ScaledRender, SubsampleWritesOnlyTheDestinationRectangle) {
  std::vector<uint8_t> buf(4 * 4 * 3, kUntouched);
  ASSERT_TRUE(RenderScaledRect(raster, buf.data(), wxRect(8, 0, 16, 16), wxRect(1, 2, 2, 1), 4, 4.0,
                               SCALE_SUBSAMPLE, 4.0));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The source position follows from the destination column itself, not from the offset inside
      // the rectangle: column 1 reads x = 8 + 4 = 12, and row 2 reads y = 8.
      if (i == 2 && (j == 1 || j == 2))
        EXPECT_EQ(out(buf, 4, i, j), pixel(8 + 4 * j, 4 * i)) << j;
      else
        EXPECT_EQ(out(buf, 4, i, j), std::vector<int>(3, kUntouched)) << i << "," << j;
    }
  // States outright that a destination pixel off the chart is written black, not skipped.
  EXPECT_EQ(out(buf, 4, 2, 2), std::vector<int>(3, 0)) << "column 16 lies right of the chart";
}

TEST_F(ScaledRender, MagnificationReplicatesPixels) {
  std::vector<uint8_t> buf(8 * 8 * 3, kUntouched);
  // A factor below 1 magnifies even when smoothing is asked for: each source pixel fills a 2 x 2
  // block unchanged.
  ASSERT_TRUE(RenderScaledRect(raster, buf.data(), wxRect(2, 5, 4, 4), wxRect(0, 0, 8, 8), 8, 0.5,
                               SCALE_SMOOTH, 0.5));
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) EXPECT_EQ(out(buf, 8, i, j), pixel(2 + j / 2, 5 + i / 2)) << i << "," << j;
}

// The chart's rounded factor 0.45 steps past the 3 x 3 source in the last
// destination row and column; those take the source's last row and column.
TEST_F(ScaledRender, MagnificationClampsToTheLastSourcePixel) {
  std::vector<uint8_t> buf(8 * 8 * 3, kUntouched);
  // The two factors differ on purpose here: 3 / 0.375 gives the 8 destination pixels, while 0.45
  // is the step between them.
  ASSERT_TRUE(RenderScaledRect(raster, buf.data(), wxRect(13, 13, 3, 3), wxRect(0, 0, 8, 8), 8, 0.375,
                               SCALE_SUBSAMPLE, 0.45));
  // Multiples of 0.45 are 0, 0.45, 0.9, 1.35, 1.8, 2.25, 2.7 and 3.15. Rounded down, the last
  // would be 3, one past the source, and is held at 2.
  const int steps[] = {0, 0, 0, 1, 1, 2, 2, 2};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) EXPECT_EQ(out(buf, 8, i, j), pixel(13 + steps[j], 13 + steps[i])) << i << "," << j;
}

TEST_F(ScaledRender, DegenerateScalesRenderNothing) {
  // The result column is the expected return value. An unknown scale type with a valid size
  // returns true, yet like the refused scales it leaves the buffer untouched.
  const struct {
    const char *name;
    wxRect source;
    double factor;
    int type;
    bool result;
  } cases[] = {
      {"width rounds to zero", wxRect(0, 0, 1, 16), 4.0, SCALE_SMOOTH, false},
      {"height rounds to zero", wxRect(0, 0, 16, 1), 4.0, SCALE_SUBSAMPLE, false},
      {"empty source", wxRect(0, 0, 0, 0), 0.5, SCALE_SUBSAMPLE, false},
      {"zero factor", wxRect(0, 0, 16, 16), 0.0, SCALE_SUBSAMPLE, false},
      {"negative factor", wxRect(0, 0, 16, 16), -2.0, SCALE_SUBSAMPLE, false},
      {"not a number", wxRect(0, 0, 16, 16), std::nan(""), SCALE_SMOOTH, false},
      {"unknown scale type", wxRect(0, 0, 16, 16), 2.0, 7, true},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> buf(8 * 8 * 3, kUntouched);
    EXPECT_EQ(RenderScaledRect(raster, buf.data(), c.source, wxRect(0, 0, 8, 8), 8, c.factor, c.type, 1.0),
              c.result)
        << c.name;
    EXPECT_EQ(buf, std::vector<uint8_t>(buf.size(), kUntouched)) << c.name;
  }
}

TEST_F(ScaledRender, MagnificationNeedsAUsableChartFactor) {
  // Source, destination and the 0.5 factor are all usable, so only the last argument can cause the
  // refusal. NaN needs its own case because it compares false with everything, including a test
  // for r <= 0.
  for (double r : {0.0, -1.0, std::nan("")}) {
    std::vector<uint8_t> buf(8 * 8 * 3, kUntouched);
    EXPECT_FALSE(RenderScaledRect(raster, buf.data(), wxRect(0, 0, 4, 4), wxRect(0, 0, 8, 8), 8, 0.5,
                                  SCALE_SUBSAMPLE, r));
    EXPECT_EQ(buf, std::vector<uint8_t>(buf.size(), kUntouched)) << r;
  }
}

// Into a view surface, each pixel one native-endian word 0x00RRGGBB in rows
// with padding, every way of the scaler writes the pixels it writes as R,
// G, B bytes, and nothing outside the destination.
TEST_F(ScaledRender, SurfaceWordsHoldWhatRgbBytesHold) {
  const struct {
    wxRect source;
    double factor;
    int type;
    wxRect dest;
  } cases[] = {
      {wxRect(2, 5, 4, 4), 0.5, SCALE_SMOOTH, wxRect(0, 0, 8, 8)},        // magnified
      {wxRect(13, 13, 3, 3), 0.375, SCALE_SMOOTH, wxRect(1, 2, 6, 5)},    // columns repeat
      {wxRect(-3, 2, 12, 10), 1.0, SCALE_SMOOTH, wxRect(0, 0, 12, 10)},   // off the left edge
      {wxRect(0, 0, 16, 16), 2.0, SCALE_SMOOTH, wxRect(0, 0, 8, 8)},
      {wxRect(1, 0, 15, 16), 2.5, SCALE_SMOOTH, wxRect(1, 2, 4, 3)},
      {wxRect(4, 0, 18, 15), 3.0, SCALE_SMOOTH, wxRect(0, 0, 6, 5)},      // beyond the right edge
      {wxRect(0, 0, 16, 16), 8.0, SCALE_SMOOTH, wxRect(0, 0, 2, 2)},
      {wxRect(0, 0, 16, 16), 2.0, SCALE_SUBSAMPLE, wxRect(0, 0, 8, 8)},
      {wxRect(-3, 1, 10, 10), 2.5, SCALE_SUBSAMPLE, wxRect(0, 0, 4, 4)},
      {wxRect(8, 0, 16, 16), 4.0, SCALE_SUBSAMPLE, wxRect(1, 2, 2, 1)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("factor " + std::to_string(c.factor) + " type " + std::to_string(c.type));
    // GetRight and GetBottom are the last column and row inside the rectangle, so adding 2 leaves
    // one spare column and row past it to catch stray writes.
    const int w = c.dest.GetRight() + 2, h = c.dest.GetBottom() + 2;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, kUntouched);
    ASSERT_TRUE(RenderScaledRect(raster, rgb.data(), c.source, c.dest, w, c.factor, c.type, c.factor));
    // The pitch is in bytes, unlike the stride in pixels, and its 12 extra bytes make it differ
    // from w * 4. A renderer that stepped rows by width alone would shift every row after the
    // first.
    const size_t pitch = size_t(w) * 4 + 12;
    std::vector<uint8_t> words(pitch * size_t(h), kUntouched);
    ASSERT_TRUE(RenderScaledRect(raster, words.data(), c.source, c.dest, w, c.factor, c.type,
                                 c.factor, pitch, 4));
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        uint32_t word;
        // Copying the four bytes reads the word in the machine's own byte order, so the shifts
        // below hold on either endianness.
        std::memcpy(&word, words.data() + size_t(i) * pitch + size_t(j) * 4, sizeof word);
        if (!c.dest.Contains(j, i)) {
          // Four marker bytes in a row, which read the same in any byte order.
          EXPECT_EQ(word, 0xABABABABu) << i << "," << j;
          continue;
        }
        const std::vector<int> held = {int(word >> 16 & 0xFF), int(word >> 8 & 0xFF), int(word & 0xFF)};
        EXPECT_EQ(held, out(rgb, w, i, j)) << i << "," << j;
        // The unused top byte has to be written as 0; left alone it would still hold the marker.
        EXPECT_EQ(word >> 24, 0u) << i << "," << j;
      }
  }
}
