// The chart set's own small pieces against hand-worked values: which
// extents the index finds for a box, across 180 degrees too, which charts
// the scale rule lets draw at a view's scale, and the threads that share a
// patch's rows.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "band_threads.h"
#include "extent_index.h"
#include "quilt_rule.h"

namespace kavhost {
namespace {

// Every row of every job is filled exactly once, and the job is done when
// run returns: few rows and many, one after another on the same threads,
// and with no threads at all.
TEST(BandThreads, FillEveryRowOnceBeforeRunReturns) {
  for (int helpers : {0, 1, 3}) {
    BandThreads threads(helpers);
    for (int job = 0; job < 200; ++job) {
      const int rows = (job * 37) % 1100;
      std::vector<std::atomic<int>> filled(size_t(rows) + 1);
      threads.run(rows, [&](int first, int end) {
        ASSERT_LE(0, first);
        ASSERT_LE(first, end);
        ASSERT_LE(end, rows);
        for (int y = first; y < end; ++y) filled[size_t(y)]++;
      });
      int wrong = 0;
      for (int y = 0; y <= rows; ++y) wrong += filled[size_t(y)].load() != (y < rows ? 1 : 0);
      ASSERT_EQ(wrong, 0) << helpers << " helpers, " << rows << " rows";
    }
  }
}

TEST(ExtentIndex, FindsTheExtentsThatMeetABoxEachOnce) {
  ExtentIndex index;
  index.insert(0, {50, 51, -5, -4});
  index.insert(1, {50, 51, -4, -3});
  index.insert(2, {-18, -17, 179, 181});  // across 180, kept above it
  index.insert(3, {10, 11, 100, 101});
  const struct {
    GeoBox box;
    std::vector<size_t> found;
  } kCases[] = {
      {{50.2, 50.8, -4.5, -4.2}, {0}},
      {{50.2, 50.8, -4.1, -3.9}, {0, 1}},
      {{49, 52, -6, -2}, {0, 1}},
      {{51.5, 52, -5, -3}, {}},
      {{-17.5, -17.2, 179.5, 179.8}, {2}},
      {{-17.5, -17.2, -179.5, -179.2}, {2}},  // the same place west of 180
      {{-17.5, -17.2, 180.5, 180.8}, {2}},
      {{-17.5, -17.2, -178.5, -178.2}, {}},
      {{0, 1, 0, 1}, {}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::to_string(c.box.west) + " " + std::to_string(c.box.south));
    EXPECT_EQ(index.meeting(c.box), c.found);
  }
}

// A range of 1:1,000 to 1:20,000: in at 1:20,000 and above, under-zoomed
// from there to eight times (a 32nd of the native 1:5,000), then out.
TEST(ScaleRule, AdmitsItsRangeAndUnderzoomsToAThirtySecondOfNative) {
  const ScaleRange range{1000, 20000};
  const double canvas = 96 / 0.0254;  // display pixels per metre
  const struct {
    double scale;
    bool admitted, underzoom;
  } kCases[] = {
      {999, false, false},     {1000, true, false},     {20000, true, false},
      {20001, false, true},    {160000, false, true},   {160001, false, false},
      {1e9, false, false},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.scale);
    PlugIn_ViewPort vp;
    vp.view_scale_ppm = canvas / c.scale;
    vp.pix_width = 640;
    EXPECT_EQ(admitsScale(range, vp), c.admitted);
    EXPECT_EQ(underzoomDraws(range, vp), c.underzoom);
  }
  const PpmRange ppm = ppmRange(range);
  EXPECT_DOUBLE_EQ(ppm.low, canvas / 20000);
  EXPECT_DOUBLE_EQ(ppm.high, canvas / 1000);
}

}  // namespace
}  // namespace kavhost
