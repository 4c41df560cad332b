// kavhost draws and decodes with the plug-in's render threads, as many as
// its configuration's RenderThreads asks (one per core without it): the
// pictures and chart bytes are the same with one thread and with several.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "file_text.h"
#include "kavhost_runs.h"

namespace {

using kavtest::readFile;

class RenderThreadsHostTest : public ::testing::Test {
 protected:
  // Replaces the configuration of the run before. An empty string leaves the file empty, which
  // selects the default thread count. The stream closes on return, so the text is on disk before
  // the host starts.
  void configure(const std::string &threads) {
    std::ofstream conf(m_host.path() + "/kavhost.conf");
    if (!threads.empty()) conf << "[PlugIns/kav_pi]\nRenderThreads=" << threads << "\n";
  }
  // Every output of one configuration, concatenated.
  std::string outputs(const std::string &path, double ppm, const std::string &threads) {
    configure(threads);
    std::string all;
    int k = 0;
    // The factor divides the native scale: 0.5 draws at twice that scale, 16 at a sixteenth.
    for (double factor : {0.5, 1.0, 2.5, 4.0, 16.0}) {
      const std::string png = m_host.path() + "/view" + std::to_string(k++) + ".png";
      const kavtest::CommandRun run =
          m_host.run("render '" + path + "' --center 50.35,-4.125 --ppm " +
                     std::to_string(ppm / factor) + " --size 400x300 -o '" + png + "'");
      EXPECT_EQ(0, run.status) << m_host.log();
      // The next configuration reuses the same file names, so the contents are collected now.
      all += readFile(png);
    }
    const std::string raw = m_host.path() + "/bits.raw";
    // The rectangle starts 7 pixels left of the chart, so the read also covers pixels outside it.
    const kavtest::CommandRun bits =
        m_host.run("bits '" + path + "' --rect -7,3,1210,895 --subsample 2 -o '" + raw + "'");
    EXPECT_EQ(0, bits.status) << m_host.log();
    return all + readFile(raw);
  }
  kavtest::KavhostFolder m_host{"kav-render-threads"};
};

}  // namespace

TEST_F(RenderThreadsHostTest, OneThreadAndManyGiveTheSameBytes) {
  bapfix::MercatorChartOptions options;
  options.width = 1200;
  options.height = 900;
  const std::string path = m_host.path() + "/threads.BAP";
  ASSERT_TRUE(bapfix::writeBap(path, bapfix::makeMercatorChart(options)));
  const kavtest::CommandRun info = m_host.run("info '" + path + "'");
  ASSERT_EQ(0, info.status) << m_host.log();
  const double ppm = kavtest::jsonNumber(info.out, "native_ppm");
  ASSERT_TRUE(std::isfinite(ppm)) << info.out;

  const std::string one = outputs(path, ppm, "1");
  // Keeps empty or missing outputs from comparing equal. 448 is the rectangle's 895 rows halved
  // and rounded up.
  ASSERT_GT(one.size(), size_t(1210 * 448 * 3));
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
  EXPECT_TRUE(one == outputs(path, ppm, "")) << "one per core";
  EXPECT_TRUE(one == outputs(path, ppm, "7"));
}
