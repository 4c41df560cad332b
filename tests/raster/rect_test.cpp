/*
 * Checks reading a rectangle of a chart raster as RGB pixels: which bytes get chart colours, which
 * get black and which keep what they held. The fixture codes a 50 by 6 chart in memory and opens a
 * raster on a stream over its bytes. A test fills a buffer with a marker byte, has the raster draw
 * into it, and compares the result with rows put together from the uncoded image and the palette.
 * The last test builds its own chart with a broken row offset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "raster_fixture.h"

namespace {

// No component of the scheme 0 test colours is 171: the nearest are 166 and 179 in red, 165 and
// 172 in green, 161 and 172 in blue. Padding is 0, so a byte left alone cannot pass for a pixel.
constexpr uint8_t kUntouched = 0xAB;

class RectRead : public ::testing::Test {
 protected:
  RectRead()
      : chart(variedRuns(50, 6)), palettes(testPalettes()), stream(chart.stream()),
        raster(*stream, chart.offsets, 50, 6, kBits, true) {
    raster.setPalette(palettes.select(0));
  }
  // Chart pixel (x, y), black outside the chart.
  std::vector<uint8_t> pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= 50 || y >= 6) return {0, 0, 0};
    return rgbOf({chart.image.at(x, y)}, *palettes.select(0));
  }
  std::vector<uint8_t> expectedRow(int x0, int w, int y, int shift = 0) const {
    std::vector<uint8_t> out;
    for (int x = x0; x < x0 + w; ++x) {
      const std::vector<uint8_t> p = pixel(x + shift, y);
      out.insert(out.end(), p.begin(), p.end());
    }
    return out;
  }
  static std::vector<uint8_t> rowOf(const std::vector<uint8_t> &buf, int w, int k) {
    return std::vector<uint8_t>(buf.begin() + long(k) * w * 3, buf.begin() + long(k + 1) * w * 3);
  }
  // Members are built in this order: the stream needs the chart's bytes, and the raster needs the
  // stream and the chart's offsets.
  MemoryChart chart;
  PaletteSet palettes;
  std::unique_ptr<wxMemoryInputStream> stream;
  ChartRaster raster;
};

}  // namespace

TEST_F(RectRead, RectanglesArePaddedWithBlackOnEverySide) {
  const wxRect cases[] = {
      {-10, 0, 100, 6},   // 10 black, 50 chart, 40 black
      {0, 0, 50, 6},      // the whole chart
      {30, 1, 40, 3},     // right part, padded right
      {-5, 2, 20, 2},     // left part, padded left
      {50, 0, 10, 2},     // just beyond the right edge
      {60, 0, 10, 2},     // far right
      {-30, 0, 20, 2},    // wholly left
      {-20, 0, 20, 2},    // ends exactly at the left edge
      {10, -2, 5, 10},    // rows above and below
  };
  for (const wxRect &r : cases) {
    std::vector<uint8_t> buf(size_t(r.width) * size_t(r.height) * 3, kUntouched);
    EXPECT_TRUE(raster.GetChartBitsNoLock(r, buf.data(), 1));
    // For {10, -2, 5, 10}, k = 0 and 1 are chart rows -2 and -1, k = 2 to 7 are rows 0 to 5, and k
    // = 8 and 9 lie below the chart.
    for (int k = 0; k < r.height; ++k)
      EXPECT_EQ(rowOf(buf, r.width, k), expectedRow(r.x, r.width, r.y + k))
          << r.x << "," << r.y << " " << r.width << "x" << r.height << " row " << k;
  }
}

TEST_F(RectRead, ExampleOfTheLeftPadding) {
  std::vector<uint8_t> buf(100 * 3, kUntouched);
  raster.GetChartBitsNoLock(wxRect(-10, 3, 100, 1), buf.data(), 1);
  const std::vector<uint8_t> black(30, 0), tail(120, 0);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 30), black);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 30, buf.begin() + 180), expectedRow(0, 50, 3));
  EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 180, buf.end()), tail);
}

TEST_F(RectRead, SubsampledRowsLandAtTheirFullSizeOffsets) {
  const wxRect r(5, 0, 20, 6);
  std::vector<uint8_t> buf(size_t(r.width) * 6 * 3, kUntouched);
  // A step of 2 leaves out rows but no columns: row 2 starts at byte 2 * 20 * 3 = 120, as it would
  // with step 1.
  raster.GetChartBitsNoLock(r, buf.data(), 2);
  const std::vector<uint8_t> untouched(size_t(r.width) * 3, kUntouched);
  for (int k = 0; k < 6; ++k) {
    if (k % 2 == 0)
      EXPECT_EQ(rowOf(buf, r.width, k), expectedRow(5, 20, k)) << k;
    else
      EXPECT_EQ(rowOf(buf, r.width, k), untouched) << "row " << k << " is between the samples";
  }
}

// With a step above 1 the left padding is rounded down to a multiple of the step.
TEST_F(RectRead, SubsampledLeftPaddingIsAMultipleOfTheStep) {
  const wxRect r(-10, 0, 30, 1);
  std::vector<uint8_t> buf(size_t(r.width) * 3, kUntouched);
  raster.GetChartBitsNoLock(r, buf.data(), 3);
  const std::vector<uint8_t> expected = [&] {
    // 10 rounded down to a multiple of 3 is 9, so chart column 0 lands at pixel 9. Twenty chart
    // pixels follow, and the one left over is black.
    std::vector<uint8_t> out(9 * 3, 0);
    const std::vector<uint8_t> chartPart = expectedRow(0, 20, 0);
    out.insert(out.end(), chartPart.begin(), chartPart.end());
    out.resize(30 * 3, 0);
    return out;
  }();
  EXPECT_EQ(buf, expected);
}

TEST_F(RectRead, StepsBelowOneCountAsOne) {
  const wxRect r(0, 0, 50, 6);
  std::vector<uint8_t> reference(50 * 6 * 3, kUntouched);
  raster.GetChartBitsNoLock(r, reference.data(), 1);
  for (int step : {0, -1, -100}) {
    std::vector<uint8_t> buf(reference.size(), kUntouched);
    EXPECT_TRUE(raster.GetChartBitsNoLock(r, buf.data(), step));
    EXPECT_EQ(buf, reference) << step;
  }
}

TEST_F(RectRead, EmptyRectanglesWriteNothing) {
  std::vector<uint8_t> buf(64, kUntouched);
  for (const wxRect &r : {wxRect(0, 0, 10, 0), wxRect(0, 0, 10, -3), wxRect(0, 0, 0, 4), wxRect(0, 0, -5, 4)}) {
    EXPECT_TRUE(raster.GetChartBitsNoLock(r, buf.data(), 1));
    EXPECT_EQ(buf, std::vector<uint8_t>(64, kUntouched));
  }
}

TEST(RectReadFailure, UnreadableRowsLeaveTheirPartAsItWas) {
  MemoryChart chart(variedRuns(20, 3));
  // Only rows 0 and 1 use this entry; row 2 lies between entries 2 and 3. The call still returns
  // true, so its result does not tell that rows failed.
  chart.offsets.table[1] = 0;
  const PaletteSet palettes = testPalettes();
  auto stream = chart.stream();
  ChartRaster raster(*stream, chart.offsets, 20, 3, kBits, true);
  raster.setPalette(palettes.select(0));
  std::vector<uint8_t> buf(30 * 3 * 3, kUntouched);
  EXPECT_TRUE(raster.GetChartBitsNoLock(wxRect(0, 0, 30, 3), buf.data(), 1));
  const auto row = [&](int k) { return std::vector<uint8_t>(buf.begin() + k * 90, buf.begin() + (k + 1) * 90); };
  std::vector<uint8_t> unread(60, kUntouched);
  unread.resize(90, 0);
  // The zero entry ends row 0 and starts row 1: both cannot be read.
  EXPECT_EQ(row(0), unread) << "the chart part untouched, the padding black";
  EXPECT_EQ(row(1), unread);
  std::vector<int> indices;
  for (int x = 0; x < 20; ++x) indices.push_back(chart.image.at(x, 2));
  std::vector<uint8_t> third = rgbOf(indices, *palettes.select(0));
  third.resize(90, 0);
  EXPECT_EQ(row(2), third);
}
