// A shop world in which one chart set is already installed from the
// loopback vendor service, and a picture of everything that installation
// put on disk and into the host's configuration.
#pragma once

#include <map>

#include "shop_world.h"

namespace faults {

namespace fs = std::filesystem;

// Every regular file below a folder, by relative path, with its bytes.
inline std::map<std::string, std::string> filesBelow(const fs::path &root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(e.path(), root).string()] = bytes.str();
  }
  return files;
}

class InstalledSetTest : public kavtest::ShopWorld {
 protected:
  static kavtest::PublishedSet firstEdition() {
    return {"SKU1", "Harbour Approaches", "SET1", {{"A1"}, {"A2"}}};
  }
  // A1 in a new edition: the update check offers it, the update fetches it.
  static kavtest::PublishedSet secondEdition() {
    return {"SKU1", "Harbour Approaches", "SET1", {{"A1", "2"}, {"A2"}}};
  }

  void SetUp() override {
    ShopWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writeConfig(settings());
    publish(firstEdition());
    setAccountSets({firstEdition()});
    const kavtest::ShopRun run = runShop(
        {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
    ASSERT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
    m_installedFiles = filesBelow(installDir());
    ASSERT_TRUE(m_installedFiles.count("SET1/A1.BAP")) << run.dump();
    m_installedConfig = readConfig();
    m_service.clearRequests();
  }

  // Lines of the plug-in's settings for every run of the test.
  virtual std::string settings() const { return ""; }

  // The installed chart set as the first install left it.
  void expectInstalledSetUnchanged(const kavtest::ShopRun &run) const {
    EXPECT_EQ(filesBelow(installDir()), m_installedFiles) << run.dump();
    EXPECT_EQ(readConfig(), m_installedConfig) << run.dump();
  }

  std::map<std::string, std::string> m_installedFiles;
  std::string m_installedConfig;
};

}  // namespace faults
