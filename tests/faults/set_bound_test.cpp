// A set of many archives, each well inside the bounds of one archive, that
// together would fill the disk: the install is bounded as a whole, by a
// total for the set and by a reserve of free space it leaves, and the failed
// fresh install takes back what its earlier archives put there. The disk is
// a small tmpfs where one can be mounted; the total needs none.
#include <sys/mount.h>

#include "installed_set.h"

namespace faults {
namespace {

constexpr size_t kArchives = 5;
constexpr size_t kChartBytes = 300 * 1024;

// Bytes that do not compress, so each archive is about its chart's size.
std::string noise(size_t n, uint32_t seed) {
  std::string bytes(n, '\0');
  uint32_t x = seed;
  for (char &c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

class SetBoundTest : public kavtest::ShopWorld {
 protected:
  void SetUp() override {
    ShopWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<kavtest::PublishedChart> charts;
    for (size_t n = 1; n <= kArchives; ++n) charts.push_back({"A" + std::to_string(n)});
    const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", charts};
    publish(set);
    setAccountSets({set});
    for (size_t n = 1; n <= kArchives; ++n) {
      const std::string name = "A" + std::to_string(n);
      m_service.writeFile(
          "sets/SET1/" + name + ".zip",
          kavtest::ZipBuilder().file(name + ".BAP", noise(kChartBytes, 977u * n)).bytes());
    }
  }
  void TearDown() override {
    if (m_mounted && umount(installDir().c_str()) != 0)
      ADD_FAILURE() << "cannot unmount " << installDir() << ": " << strerror(errno);
    ShopWorld::TearDown();
  }

  bool mountDisk(size_t bytes) {
    fs::create_directories(installDir());
    const std::string options = "size=" + std::to_string(bytes);
    m_mounted = mount("tmpfs", installDir().c_str(), "tmpfs", 0, options.c_str()) == 0;
    return m_mounted;
  }

  kavtest::ShopRun install() {
    return runShop(
        {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  }

  // The fourth archive is the one refused: three fit, a fourth does not.
  void expectRefusedAtTheFourthAndNothingLeft(const kavtest::ShopRun &run) {
    EXPECT_FALSE(run.archiveInStatus("Status: Chart archive refused.",
                                     (dataDir() / "kav_pi" / "tmp" / "SET1-A4").string())
                     .empty())
        << run.dump();
    EXPECT_EQ(m_service.requestsFor("/sets/SET1/A4.zip"), 1u) << "refused at once, no retry";
    EXPECT_EQ(m_service.requestsFor("/sets/SET1/A5.zip"), 0u);
    EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
    EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
    EXPECT_EQ(filesBelow(installDir()), (std::map<std::string, std::string>{}))
        << "what the first three archives placed stays";
    EXPECT_FALSE(fs::exists(installDir() / "SET1"));
  }

  bool m_mounted = false;
};

TEST_F(SetBoundTest, TheSetsTotalRefusesTheArchiveThatWouldPassIt) {
  writeConfig("ChartSetLimitMiB=1\nFreeSpaceReserveMiB=0\n");
  const kavtest::ShopRun run = install();
  expectRefusedAtTheFourthAndNothingLeft(run);
  // 3 x 300 KiB placed of the 1 MiB the set may take.
  EXPECT_NE(run.log.find("the chart set may take " + std::to_string((1 << 20) - 3 * kChartBytes) +
                         " more."),
            std::string::npos)
      << run.dump();
}

// A 2 MiB disk with 1 MiB kept free: three charts leave 1.1 MiB, a fourth
// would leave 0.8 MiB.
TEST_F(SetBoundTest, TheReserveOfFreeSpaceRefusesTheArchiveThatWouldEatIntoIt) {
  if (!mountDisk(2 << 20)) GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
  writeConfig("FreeSpaceReserveMiB=1\n");
  const kavtest::ShopRun run = install();
  expectRefusedAtTheFourthAndNothingLeft(run);
  EXPECT_NE(run.log.find("keeps 1048576 of its"), std::string::npos) << run.dump();
}

// The default reserve keeps what a small disk has: nothing is unpacked.
TEST_F(SetBoundTest, TheDefaultReserveKeepsASmallDiskFree) {
  if (!mountDisk(2 << 20)) GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
  const kavtest::ShopRun run = install();
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A2.zip"), 0u);
  EXPECT_FALSE(fs::exists(installDir() / "SET1"));
}

}  // namespace
}  // namespace faults
