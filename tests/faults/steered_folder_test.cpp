// The vendor's text cannot steer the shop into a folder the user never
// chose: a product name holding ";" and a path, or a stored record that names
// a folder not made by this set's install, leaves that folder as it was. And
// a chart file gone from an installed set is noticed and fetched again.
#include "installed_set.h"

namespace faults {
namespace {

// Another folder full of charts, with the index that lists them: what an
// update that believed it owned the folder would delete from.
void makeVictimFolder(const fs::path &dir, const std::string &chartInfo) {
  fs::create_directories(dir);
  std::string index = "<charts>";
  for (const char *name : {"V1", "V2", "V3"}) {
    std::ofstream(dir / (std::string(name) + ".BAP")) << kavtest::chartBytes(name);
    index += std::string("<chart><title>") + name + "</title><raster_edition>1</raster_edition>" +
             "<x_quorel_bzb_name>" + name + ".zip</x_quorel_bzb_name></chart>";
  }
  std::ofstream(dir / "index.xml") << index << "</charts>";
  if (!chartInfo.empty()) std::ofstream(dir / "chartInfo.txt") << chartInfo;
}

kavtest::PublishedSet harbourSet(const std::string &name = "Harbour Approaches") {
  return {"SKU1", name, "SET1", {{"A1"}}};
}

class SteeredFolderTest : public kavtest::ShopWorld {
 protected:
  fs::path victim() const { return m_root / "victim" / m_victimCode; }

  void expectVictimUntouched(const kavtest::ShopRun &run) const {
    EXPECT_EQ(filesBelow(victim()), m_victimFiles) << run.dump();
    EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
    EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 0u) << run.dump();
  }

  std::map<std::string, std::string> m_victimFiles;
  std::string m_victimCode = "SET1";  // the folder's own name
};

TEST_F(SteeredFolderTest, ANameHoldingASemicolonAndAPathStaysAName) {
  makeVictimFolder(victim(), "");
  m_victimFiles = filesBelow(victim());
  const std::string hostileName = "Harmless name;" + victim().string() + ";";
  publish(harbourSet(hostileName));
  setAccountSets({harbourSet(hostileName)});

  const kavtest::ShopRun first = runShop({"--refresh"});
  ASSERT_TRUE(first.hasStatus("Status: Ready")) << first.dump();
  const kavtest::ShopRun second = runShop({"--refresh", "--select", "SKU1", "--update"});
  expectVictimUntouched(second);
  EXPECT_NE(second.chartSet("SKU1").find("\"name\":\"" + hostileName +
                                         "\",\"status\":7,\"statusText\":\"Ready for "
                                         "download/install.\",\"installLocation\":\"\""),
            std::string::npos)
      << second.dump();
}

// A stored record whose folder is another set's, or has this set's code but
// was never installed into, or names the set but is not its code's folder:
// the update check leaves it alone.
TEST_F(SteeredFolderTest, ARecordNamingAFolderThisInstallDidNotMakeIsNotUpdated) {
  const struct {
    const char *title;
    const char *code;
    std::string chartInfo;
  } cases[] = {{"no chartInfo.txt", "SET1", ""},
               {"another set's chartInfo.txt", "SET1", "productSKU=SKU2\n"},
               {"an oversized chartInfo.txt naming the set", "SET1",
                "productSKU=SKU1\n" + std::string(8192, '#') + "\n"},
               {"a folder of another code naming the set", "SET2", "productSKU=SKU1\n"}};
  publish(harbourSet());
  setAccountSets({harbourSet()});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    m_victimCode = c.code;
    fs::remove_all(victim());
    makeVictimFolder(victim(), c.chartInfo);
    m_victimFiles = filesBelow(victim());
    writeConfig("[PlugIns/kav_pi/charts]\nSKU1=Harbour Approaches;" + victim().string() + ";\n");
    m_service.clearRequests();
    const kavtest::ShopRun run = runShop({"--refresh", "--select", "SKU1", "--update"});
    EXPECT_TRUE(run.hasStatus("Status: Ready")) << run.dump();
    EXPECT_TRUE(run.has("{\"type\":\"action\",\"label\":\"Reinstall Selected Chartset\"}"))
        << run.dump();
    expectVictimUntouched(run);
  }
}

// The same record, once the folder holds the chartInfo.txt this set's
// install writes, is updated: the check above is what kept the others out.
TEST_F(SteeredFolderTest, TheSetsOwnFolderIsUpdated) {
  publish(harbourSet());
  setAccountSets({harbourSet()});
  makeVictimFolder(victim(), "productSKU=SKU1\n");
  writeConfig("[PlugIns/kav_pi/charts]\nSKU1=Harbour Approaches;" + victim().string() + ";\n");
  const kavtest::ShopRun run = runShop({"--refresh", "--select", "SKU1", "--update"});
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_TRUE(fs::exists(victim() / "A1.BAP")) << run.dump();
  EXPECT_FALSE(fs::exists(victim() / "V1.BAP")) << run.dump();
}

// A chart file deleted from an installed set: the indexes still agree, yet
// the set offers the update, and the update fetches only that chart.
TEST_F(InstalledSetTest, AChartFileMissingFromDiskIsOfferedAsAnUpdate) {
  fs::remove(installDir() / "SET1" / "A2.BAP");
  const kavtest::ShopRun check = runShop({"--refresh", "--select", "SKU1"});
  EXPECT_TRUE(check.has("{\"type\":\"action\",\"label\":\"Update Selected Chartset\"}"))
      << check.dump();
  EXPECT_NE(check.chartSet("SKU1").find("\"status\":3"), std::string::npos) << check.dump();

  m_service.clearRequests();
  const kavtest::ShopRun update = runShop({"--refresh", "--select", "SKU1", "--update"});
  EXPECT_TRUE(update.hasMessageBox("Chart installation complete.")) << update.dump();
  EXPECT_EQ(filesBelow(installDir()), m_installedFiles) << update.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A2.zip"), 1u);
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 0u);
}

}  // namespace
}  // namespace faults
