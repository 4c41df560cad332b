// A small chart file of a huge raster opened through the loaded plug-in: a
// million by a million pixels in 13 MB, every row one run. Reading a whole
// column of it ends with its pixels and holds no more memory than the row
// cache's bound (unbounded, each row read kept 15 KB of block index for good
// and the host ran out of memory); several such charts open at once each keep
// to the bound; and when memory runs out, no chart function lets the failure
// escape.
#include <unistd.h>
#include <wx/region.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "bap_writer.h"
#include "chart_viewports.h"
#include "kap_bytes.h"
#include "kap_convert.h"
#include "loaded_plugin.h"
#include "long_run_rows.h"
#include "test_charts.h"

namespace faults {
namespace {

constexpr int kHuge = 1000000;
constexpr int kColour = 4;  // index 4 of the fixture palettes
constexpr size_t kMiB = size_t(1) << 20;

// The fixture chart's header lines with the huge size, then the rows, the
// row table and its pointer as a ".KAP" holds them, in the ".BAP" layout.
std::vector<uint8_t> hugeChart() {
  bapfix::BapDraft draft = bapfix::makeMercatorChart();
  for (std::string &line : draft.lines)
    if (line.compare(0, 4, "BSB/") == 0) line = bapfix::bsbLine("HUGE", kHuge, kHuge);
  const std::vector<uint8_t> kap =
      kavtest::kapBytes(bapfix::headerText(draft), 4, kHuge, [](int y, std::vector<uint8_t> &out) {
        kavtest::appendLongRunsRow(out, uint32_t(y) + 1, kHuge, kColour);
      });
  std::vector<uint8_t> bap;
  std::string error;
  EXPECT_TRUE(bapfix::convertKap(kap, bap, error)) << error;
  return bap;
}

std::vector<unsigned char> colourPixels(size_t count) {
  const bapfix::Rgb c = bapfix::standardPalettes(7)[1].colours[kColour - 1];  // DAY
  std::vector<unsigned char> out;
  for (size_t k = 0; k < count; ++k)
    out.insert(out.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
  return out;
}

class HostileChartTest : public LoadedPlugin {
 protected:
  // The configuration is read when the plug-in starts, so it is written first.
  void start(const std::string &config) {
    std::ofstream(m_runtime.path() + "/kavhost.conf") << config;
    LoadedPlugin::SetUp();
  }
  void SetUp() override {}
  std::string writeHuge(const std::string &name) {
    static const std::vector<uint8_t> bytes = hugeChart();
    const std::string path = m_runtime.path() + "/" + name;
    EXPECT_TRUE(bapfix::writeFile(path, bytes));
    return path;
  }
  // A column of `rows` rows at x; true when the call succeeded.
  static bool readColumn(PlugInChartBase &chart, int x, int rows, std::vector<unsigned char> &out) {
    out.assign(size_t(rows) * 3, 0xAB);
    wxRect column(x, 0, 1, rows);
    return chart.GetChartBits(column, out.data(), 1);
  }
};

TEST_F(HostileChartTest, AWholeColumnReadsWithinTheDefaultBound) {
  start("");
  const std::string path = writeHuge("huge.BAP");
  std::unique_ptr<PlugInChartBase> chart = open(path);
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->GetSize_X(), kHuge);
  std::vector<unsigned char> column(size_t(kHuge) * 3);
  AllocationWatch watch;
  const size_t before = watch.liveBytes();
  ASSERT_TRUE(readColumn(*chart, 777777, kHuge, column));
  EXPECT_TRUE(column == colourPixels(kHuge));
  // The default bound, and some room for the column and the rows in flight.
  EXPECT_LE(watch.peakLiveBytes() - before, 256 * kMiB + 48 * kMiB);
}

TEST_F(HostileChartTest, ChartsOpenTogetherEachKeepTheirBound) {
  start("[PlugIns/kav_pi]\nRowCacheMiB=16\n");
  constexpr int kRows = 40000;  // 600 MB of block index if kept
  std::vector<std::unique_ptr<PlugInChartBase>> charts;
  for (const char *name : {"a.BAP", "b.BAP", "c.BAP"}) {
    charts.push_back(open(writeHuge(name)));
    ASSERT_NE(charts.back(), nullptr) << name;
  }
  AllocationWatch watch;
  const size_t before = watch.liveBytes();
  std::vector<unsigned char> column;
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < charts.size(); ++k) {
      ASSERT_TRUE(readColumn(*charts[k], 1000 + 300000 * int(k), kRows, column));
      EXPECT_TRUE(column == colourPixels(kRows)) << k;
    }
  EXPECT_LE(watch.liveBytes() - before, 3 * 16 * kMiB + 8 * kMiB);
  EXPECT_LE(watch.peakLiveBytes() - before, 3 * 16 * kMiB + 16 * kMiB);
}

// Requests of more than a few bytes fail, as when the host's memory is
// gone. Every function answers with its own result; afterwards the chart
// reads as before.
TEST_F(HostileChartTest, RunningOutOfMemoryFailsTheCallsNotTheHost) {
  start("");
  std::unique_ptr<PlugInChartBase> chart = open(writeHuge("huge.BAP"));
  ASSERT_NE(chart, nullptr);
  const double ppm = chart->GetNearestPreferredScalePPM(1e-9) * 128;
  const PlugIn_ViewPort vp = kavtest::viewOn(*chart, ppm, 500000.5, 500000.5, 200, 150, 2);
  // The test's own buffers are made before memory runs out.
  const std::vector<unsigned char> untouched(5000 * 3, 0xAB);
  const wxRegion region(0, 0, 200, 150);
  std::vector<unsigned char> column(5000 * 3);
  wxBitmap *thumbnail = nullptr;
  {
    AllocationWatch watch;
    watch.refuseAbove(16);
    readColumn(*chart, 123456, 5000, column);
    chart->RenderRegionView(vp, region);
    thumbnail = chart->GetThumbnail(100, 100, 1);
  }
  EXPECT_TRUE(column == untouched) << "rows that could not be read stay as they were";
  EXPECT_EQ(thumbnail, nullptr);
  ASSERT_TRUE(readColumn(*chart, 123456, 5000, column));
  EXPECT_TRUE(column == colourPixels(5000));
  ASSERT_NE(chart->GetThumbnail(100, 100, 1), nullptr);
}

}  // namespace
}  // namespace faults
