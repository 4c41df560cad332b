// The scaler against a model of its rules, written here pixel by pixel from
// the chart's index image: box averages over a scratch of n source rows of
// the source's full width (a block that passes a row's end takes the next
// row's first pixels, and black below the last), fixed-point subsampling,
// replication. Factors whole, fractional and magnifying; whole views,
// strips, bands and single pixels; sources inside, across and beyond the
// chart's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "raster_fixture.h"
#include "scaled_render.h"

namespace {

constexpr uint8_t kUntouched = 0xAB;
using Pixel = std::vector<int>;

// Runs of 1 to 600 pixels in all fifteen colours, so that runs start and end
// on both sides of the 512-pixel blocks and every block holds many colours.
bapfix::IndexImage runImage(int width, int height, uint32_t seed) {
  bapfix::IndexImage image(width, height);
  for (int y = 0; y < height; ++y) {
    int x = 0;
    uint8_t colour = 1;
    while (x < width) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t pick = (seed >> 16) % 100;
      const int n = pick < 60   ? 1 + int(pick % 5)
                    : pick < 90 ? 6 + int(pick % 40)
                                : 50 + int(seed % 550);
      colour = uint8_t(1 + (colour + int(seed >> 8) % 14) % 15);
      for (int i = 0; i < n && x < width; ++i) image.at(x++, y) = colour;
    }
  }
  return image;
}

class ScalerModel {
 public:
  ScalerModel(const bapfix::IndexImage &image, const Palette &palette, std::vector<int> broken = {})
      : m_image(image), m_palette(palette), m_broken(std::move(broken)) {}

  Pixel chart(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= m_image.width || y >= m_image.height) return {0, 0, 0};
    if (std::find(m_broken.begin(), m_broken.end(), int(y)) != m_broken.end()) return {0, 0, 0};
    const uint32_t c = m_palette.entry(m_image.at(int(x), int(y)));
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
  }

  Pixel smooth(const wxRect &S, double factor, int i, int j) const {
    const int tf = int(factor), n = std::max(tf, 2);
    if (!(int64_t(j) * tf < int64_t(m_image.width) - S.x)) return {0, 0, 0};
    const int64_t c0 = int64_t(j * factor), top = S.y + int64_t(i * factor);
    const int64_t rowPixels = S.width, scratch = 2 * int64_t(n) * rowPixels;
    if ((n - 1) * rowPixels + c0 + n - 1 >= scratch) return {0, 0, 0};
    Pixel sum(3, 0);
    for (int r = 0; r < n; ++r)
      for (int k = 0; k < n; ++k) {
        const int64_t flat = r * rowPixels + c0 + k;
        if (flat >= n * rowPixels) continue;  // the scratch's second half stays black
        const Pixel p = chart(S.x + flat % rowPixels, top + flat / rowPixels);
        for (int c = 0; c < 3; ++c) sum[size_t(c)] += p[size_t(c)];
      }
    for (int &s : sum) s /= n * n;
    return sum;
  }

  Pixel subsample(const wxRect &S, int destW, int destH, int i, int j) const {
    const int p = S.width <= 32767 ? 16 : 8;
    return subsampleWith(p, S, destW, destH, i, j);
  }
  Pixel subsampleWith(int p, const wxRect &S, int destW, int destH, int i, int j) const {
    const int64_t xStep = (int64_t(S.width) << p) / destW, yStep = (int64_t(S.height) << p) / destH;
    const int64_t row = ((int64_t(i) * yStep) >> p) + S.y;
    const int64_t g = int64_t(S.x) * (int64_t(1) << p) + int64_t(j) * xStep;
    if (g < 0 || g >= (int64_t(m_image.width) << p)) return {0, 0, 0};
    return chart(g >> p, row);
  }

  Pixel magnified(const wxRect &S, double r, int i, int j) const {
    const int si = std::clamp(int(i * r), 0, S.height - 1),
              sj = std::clamp(int(j * r), 0, S.width - 1);
    return chart(S.x + sj, S.y + si);
  }

 private:
  const bapfix::IndexImage &m_image;
  const Palette &m_palette;
  std::vector<int> m_broken;
};

struct Case {
  wxRect source;
  double factor;
  int type;
  wxRect dest;  // inside the buffer of W' x H' pixels
};

std::string describe(const Case &c) {
  return "source (" + std::to_string(c.source.x) + "," + std::to_string(c.source.y) + " " +
         std::to_string(c.source.width) + "x" + std::to_string(c.source.height) + ") factor " +
         std::to_string(c.factor) + " type " + std::to_string(c.type) + " dest (" +
         std::to_string(c.dest.x) + "," + std::to_string(c.dest.y) + " " +
         std::to_string(c.dest.width) + "x" + std::to_string(c.dest.height) + ")";
}

class ScalerModelTest : public ::testing::Test {
 protected:
  ScalerModelTest()
      : m_chart(runImage(kW, kH, 7)),
        m_palettes(testPalettes()),
        m_model(m_chart.image, *m_palettes.select(0)) {}

  // Renders the case and compares every pixel of the buffer: the model's
  // inside the destination, untouched outside it.
  void check(const Case &c, ChartRaster &raster, const ScalerModel &model) {
    const int w = int(std::lround(c.source.width / c.factor)),
              h = int(std::lround(c.source.height / c.factor));
    std::vector<uint8_t> buf(size_t(w) * size_t(h) * 3, kUntouched);
    ASSERT_TRUE(
        RenderScaledRect(raster, buf.data(), c.source, c.dest, w, c.factor, c.type, c.factor))
        << describe(c);
    int wrong = 0;
    for (int i = 0; i < h && wrong < 5; ++i)
      for (int j = 0; j < w && wrong < 5; ++j) {
        const Pixel expected = !c.dest.Contains(j, i)   ? Pixel(3, kUntouched)
                               : c.factor <= 1          ? model.magnified(c.source, c.factor, i, j)
                               : c.type == SCALE_SMOOTH ? model.smooth(c.source, c.factor, i, j)
                                                        : model.subsample(c.source, w, h, i, j);
        const uint8_t *p = buf.data() + (size_t(i) * size_t(w) + size_t(j)) * 3;
        if (Pixel{p[0], p[1], p[2]} != expected) {
          ADD_FAILURE() << describe(c) << " pixel " << i << "," << j;
          ++wrong;
        }
      }
  }

  std::unique_ptr<ChartRaster> open(const MemoryChart &chart,
                                    std::unique_ptr<wxMemoryInputStream> &stream,
                                    const TableOffsets &offsets) {
    stream = chart.stream();
    auto raster = std::make_unique<ChartRaster>(*stream, offsets, chart.image.width,
                                                chart.image.height, kBits, true);
    raster->setPalette(m_palettes.select(0));
    return raster;
  }

  static constexpr int kW = 1300, kH = 70;
  MemoryChart m_chart;
  PaletteSet m_palettes;
  ScalerModel m_model;
};

// Sources inside the chart, across each of its edges and wider than it.
const wxRect kSources[] = {wxRect(100, 3, 960, 60),  wxRect(-37, -5, 700, 40),
                           wxRect(900, 30, 520, 44), wxRect(-80, 10, 1500, 64),
                           wxRect(1, 0, 13, 16),     wxRect(513, 2, 31, 9)};

TEST_F(ScalerModelTest, SmoothingMatchesTheBlockAverages) {
  std::unique_ptr<wxMemoryInputStream> stream;
  auto raster = open(m_chart, stream, m_chart.offsets);
  for (const wxRect &S : kSources)
    for (double factor : {2.0, 3.0, 4.0, 8.0, 1.5, 2.5, 3.7, 5.25, 7.9, 16.0, 100.0})
      for (int part = 0; part < 4; ++part) {
        const int w = int(std::lround(S.width / factor)), h = int(std::lround(S.height / factor));
        if (w < 1 || h < 1) continue;
        // The whole view, a few rows, a few columns at the right edge, one pixel.
        const wxRect dests[] = {wxRect(0, 0, w, h), wxRect(0, h / 3, w, std::max(1, h / 4)),
                                wxRect(std::max(0, w - 3), 0, std::min(w, 3), h),
                                wxRect(w / 2, h / 2, 1, 1)};
        check({S, factor, SCALE_SMOOTH, dests[part]}, *raster, m_model);
      }
}

TEST_F(ScalerModelTest, SubsamplingMatchesTheFixedPointSteps) {
  std::unique_ptr<wxMemoryInputStream> stream;
  auto raster = open(m_chart, stream, m_chart.offsets);
  for (const wxRect &S : kSources)
    for (double factor : {1.5, 2.0, 2.5, 4.0, 9.0, 16.0, 33.3})
      for (int part = 0; part < 3; ++part) {
        const int w = int(std::lround(S.width / factor)), h = int(std::lround(S.height / factor));
        if (w < 1 || h < 1) continue;
        const wxRect dests[] = {wxRect(0, 0, w, h), wxRect(0, h - 1, w, 1),
                                wxRect(w / 3, 0, std::max(1, w / 5), h)};
        check({S, factor, SCALE_SUBSAMPLE, dests[part]}, *raster, m_model);
      }
}

TEST_F(ScalerModelTest, MagnificationReplicatesAtEveryStep) {
  std::unique_ptr<wxMemoryInputStream> stream;
  auto raster = open(m_chart, stream, m_chart.offsets);
  const wxRect sources[] = {wxRect(600, 20, 40, 30), wxRect(-6, -4, 20, 12),
                            wxRect(1290, 60, 16, 16)};
  for (const wxRect &S : sources)
    for (double factor : {1.0, 0.5, 0.37, 0.25, 1.0 / 3})
      for (int part = 0; part < 3; ++part) {
        const int w = int(std::lround(S.width / factor)), h = int(std::lround(S.height / factor));
        const wxRect dests[] = {wxRect(0, 0, w, h), wxRect(0, 2, w, 3), wxRect(w - 2, 0, 2, h)};
        check({S, factor, SCALE_SUBSAMPLE, dests[part]}, *raster, m_model);
      }
}

// A chart row that cannot be read is black in every way of scaling, so that
// no pixel depends on what a scratch buffer held before.
TEST_F(ScalerModelTest, RowsThatCannotBeReadAreBlack) {
  // A zero entry leaves both rows it bounds unreadable.
  TableOffsets offsets = m_chart.offsets;
  for (int entry : {20, 21, 35}) offsets.table[size_t(entry)] = 0;
  const std::vector<int> broken = {19, 20, 21, 34, 35};
  std::unique_ptr<wxMemoryInputStream> stream;
  auto raster = open(m_chart, stream, offsets);
  const ScalerModel model(m_chart.image, *m_palettes.select(0), broken);
  const wxRect S(100, 3, 960, 60);
  check({S, 2.0, SCALE_SMOOTH, wxRect(0, 0, 480, 30)}, *raster, model);
  check({S, 2.5, SCALE_SMOOTH, wxRect(0, 0, 384, 24)}, *raster, model);
  check({S, 1.5, SCALE_SUBSAMPLE, wxRect(0, 0, 640, 40)}, *raster, model);
  check({wxRect(100, 15, 64, 30), 0.5, SCALE_SUBSAMPLE, wxRect(0, 0, 128, 60)}, *raster, model);
}

// Sources wider than 32,767 pixels step in 8-bit fixed point: columns come
// out where the 8-bit steps put them, not where 16 bits would.
TEST(ScalerPrecision, SourcesWiderThan32767PixelsStepWithEightFractionalBits) {
  constexpr int kWide = 40000, kRows = 24;
  bapfix::IndexImage image(kWide, kRows);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kWide; ++x) image.at(x, y) = uint8_t(1 + (x + y) % 15);
  const MemoryChart chart(image);
  const PaletteSet palettes = testPalettes();
  auto stream = chart.stream();
  ChartRaster raster(*stream, chart.offsets, kWide, kRows, kBits, true);
  raster.setPalette(palettes.select(0));
  const ScalerModel model(chart.image, *palettes.select(0));
  const struct {
    wxRect source;
    int destWidth;
  } cases[] = {{wxRect(0, 0, 32767, 17), 1920},
               {wxRect(0, 0, 32768, 17), 1920},
               {wxRect(-100, 2, 39999, 21), 1920},
               {wxRect(5, 0, 40000, 23), 1777}};
  for (const auto &c : cases) {
    // One destination row: the source is about one factor high.
    const double factor = double(c.source.width) / c.destWidth;
    std::vector<uint8_t> buf(size_t(c.destWidth) * 3, kUntouched);
    ASSERT_TRUE(RenderScaledRect(raster, buf.data(), c.source, wxRect(0, 0, c.destWidth, 1),
                                 c.destWidth, factor, SCALE_SUBSAMPLE, factor));
    const int p = c.source.width <= 32767 ? 16 : 8;
    int differ = 0;
    for (int j = 0; j < c.destWidth; ++j) {
      const uint8_t *px = buf.data() + size_t(j) * 3;
      ASSERT_EQ((Pixel{px[0], px[1], px[2]}), model.subsample(c.source, c.destWidth, 1, 0, j))
          << "source width " << c.source.width << " column " << j;
      differ += model.subsampleWith(24 - p, c.source, c.destWidth, 1, 0, j) !=
                model.subsampleWith(p, c.source, c.destWidth, 1, 0, j);
    }
    EXPECT_GT(differ, 0) << "source width " << c.source.width
                         << ": the other precision must pick other columns";
  }
}

}  // namespace
