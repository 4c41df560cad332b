// A chart set installed onto a disk that fills up, a 256 KiB tmpfs as the
// install location: an archive whose chart is larger is refused before
// anything is unpacked, with its log line and without a retry; one whose
// chart fills the disk exactly leaves no room for the install's last steps.
// Either way the chart set is not marked installed, and the configuration,
// which itself may live on a full disk, keeps what it recorded.
#include <sys/mount.h>

#include "installed_set.h"

namespace faults {
namespace {

constexpr size_t kDiskBytes = 256 * 1024;

// Mounts a small tmpfs; false, with the reason, when it cannot be.
bool mountSmallDisk(const fs::path &at, size_t bytes, std::string &why) {
  fs::create_directories(at);
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0) return true;
  why = "cannot mount a tmpfs on " + at.string() + ": " + strerror(errno);
  return false;
}

class FullDiskTest : public kavtest::ShopWorld {
 protected:
  void SetUp() override {
    ShopWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    if (!mountSmallDisk(installDir(), kDiskBytes, why)) GTEST_SKIP() << why;
    m_mounted = true;
  }
  void TearDown() override {
    if (m_mounted && umount(installDir().c_str()) != 0)
      ADD_FAILURE() << "cannot unmount " << installDir() << ": " << strerror(errno);
    ShopWorld::TearDown();
  }

  // Every file of the world but the install location, the plug-in's
  // temporary area, the host's log, the runtime folder and the records of
  // the last run.
  std::map<std::string, std::string> outsideTheTarget() const {
    std::map<std::string, std::string> files = filesBelow(m_root);
    for (auto it = files.begin(); it != files.end();) {
      const std::string &p = it->first;
      const bool ours = p.rfind("install/", 0) == 0 || p.rfind("data/kav_pi/tmp/", 0) == 0 ||
                        p.rfind("run/", 0) == 0 || p == "data/kavhost.log" || p == "stdout.txt" ||
                        p == "stderr.txt";
      it = ours ? files.erase(it) : std::next(it);
    }
    return files;
  }

  bool m_mounted = false;
};


// Bytes that no compression would shrink, so the chart really needs its size.
std::string noise(size_t n) {
  std::string bytes(n, '\0');
  uint32_t x = 2463534242u;
  for (char &c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

TEST_F(FullDiskTest, AnArchiveLargerThanTheFreeSpaceIsRefusedAndMarksNothingInstalled) {
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  kavtest::ZipBuilder big;
  big.file("A1.BAP", noise(2 * kDiskBytes));
  m_service.writeFile("sets/SET1/A1.zip", big.bytes());
  // A first refresh lays down the configuration and data folders.
  const kavtest::ShopRun refresh = runShop({"--refresh"});
  ASSERT_TRUE(refresh.hasStatus("Status: Ready")) << refresh.dump();
  const std::string configBefore = readConfig();
  const std::map<std::string, std::string> before = outsideTheTarget();

  const kavtest::ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  const std::string archive = run.archiveInStatus(
      "Status: Chart archive refused.", (dataDir() / "kav_pi" / "tmp" / "SET1-A1").string());
  EXPECT_FALSE(archive.empty()) << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 1u);
  // The chart takes 128 pages of 4 KiB; the disk has 64 free.
  EXPECT_NE(
      run.log.find("Can not unpack file '" + archive + "': it needs 524288 bytes, the disk of '" +
                   (installDir() / "SET1").string() + "/' has 262144 free."),
      std::string::npos)
      << run.dump();
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
  EXPECT_EQ(readConfig(), configBefore);
  EXPECT_EQ(readConfig().find("ChartDir"), std::string::npos) << readConfig();
  // Not even a piece of the chart stays on the full disk.
  EXPECT_TRUE(filesBelow(installDir()).empty());
  EXPECT_EQ(outsideTheTarget(), before);
  // Nor does the refused archive stay in the temporary area.
  for (const auto &[path, bytes] : filesBelow(dataDir() / "kav_pi" / "tmp"))
    EXPECT_NE(fs::path(path).extension(), ".BZB") << path;
}

// The chart takes every page of the disk: the unpacking succeeds, and then
// chartInfo.txt finds no room. No "complete" is shown, the chart set keeps
// what it recorded, and the host is not given the chart directory.
TEST_F(FullDiskTest, AFullDiskAtTheLastStepsFailsTheInstall) {
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  // Only an install that keeps no free space in reserve fills the last page.
  writeConfig("FreeSpaceReserveMiB=0\n");
  m_service.writeFile("sets/SET1/A1.zip",
                      kavtest::ZipBuilder().file("A1.BAP", noise(kDiskBytes)).bytes());
  const kavtest::ShopRun refresh = runShop({"--refresh"});
  ASSERT_TRUE(refresh.hasStatus("Status: Ready")) << refresh.dump();

  const kavtest::ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  const std::string info = (installDir() / "SET1" / "chartInfo.txt").string();
  EXPECT_TRUE(run.hasStatus("Status: Chart installation FAILED.  [" + info + "]")) << run.dump();
  EXPECT_NE(run.log.find("Can not write file '" + info + "'."), std::string::npos) << run.dump();
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
  // Only the folder last chosen is new in the configuration.
  EXPECT_NE(readConfig().find("[PlugIns/kav_pi/charts]\nSKU1=Harbour Approaches;;\n"),
            std::string::npos)
      << readConfig();
  EXPECT_EQ(readConfig().find("ChartDir"), std::string::npos) << readConfig();
  EXPECT_FALSE(fs::exists(info));
}

// The host's configuration on a disk that is full by the time the install
// ends: the save fails, and so does the install, which records nothing.
class ConfigurationDiskTest : public kavtest::ShopWorld {
 protected:
  void SetUp() override {
    ShopWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    if (!mountSmallDisk(m_root / "config", 16 * 1024, why)) GTEST_SKIP() << why;
    m_configDir = m_root / "config";
  }
  void TearDown() override {
    if (!m_configDir.empty() && umount(m_configDir.c_str()) != 0)
      ADD_FAILURE() << "cannot unmount " << m_configDir << ": " << strerror(errno);
    ShopWorld::TearDown();
  }
};

// The plug-in's data folder on a small disk that an index larger than it
// fills: the install says the disk is full, not that the index is broken.
class FullDataDiskTest : public kavtest::ShopWorld {
 protected:
  void SetUp() override {
    ShopWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_disk = dataDir() / "kav_pi";
    std::string why;
    if (!mountSmallDisk(m_disk, kDiskBytes, why)) GTEST_SKIP() << why;
    fs::permissions(m_disk, fs::perms::owner_all);
  }
  void TearDown() override {
    if (!m_disk.empty() && umount(m_disk.c_str()) != 0)
      ADD_FAILURE() << "cannot unmount " << m_disk << ": " << strerror(errno);
    ShopWorld::TearDown();
  }
  fs::path m_disk;
};

TEST_F(FullDataDiskTest, AnIndexThatFillsTheDiskSaysTheDiskIsFull) {
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set, "<!-- " + noise(2 * kDiskBytes) + " -->\n");
  setAccountSets({set});
  const kavtest::ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_TRUE(run.hasStatus("Status: The disk is full; index.xml could not be saved."))
      << run.dump();
  EXPECT_NE(run.log.find("Can not write file '" + (m_disk / "tmp" / "SET1" / "index.xml").string() +
                         "': the disk is full."),
            std::string::npos)
      << run.dump();
  EXPECT_FALSE(run.hasStatus("Status: Error parsing index.xml.")) << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 0u);
}

TEST_F(ConfigurationDiskTest, AConfigurationThatCannotBeSavedFailsTheInstall) {
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  const kavtest::ShopRun refresh = runShop({"--refresh"});
  ASSERT_TRUE(refresh.hasStatus("Status: Ready")) << refresh.dump();
  const std::string configBefore = readConfig();
  // Whatever room is left goes to a filler.
  std::ofstream filler(m_configDir / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), block.size()) && filler.flush()) {
  }
  const kavtest::ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_TRUE(run.hasStatus("Status: Chart installation FAILED.  [configuration]")) << run.dump();
  EXPECT_NE(run.log.find("Can not save the configuration."), std::string::npos) << run.dump();
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
  EXPECT_EQ(readConfig(), configBefore);
}

}  // namespace
}  // namespace faults
