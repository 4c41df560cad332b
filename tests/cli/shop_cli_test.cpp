// The scripted shop's folder answer: a folder that does not exist yet is
// made, as a person makes it in the chooser, and the set lands there; one
// that cannot be made fails the run and installs nothing anywhere. A
// relative --config is read from the current folder.
#include <functional>

#include "shop_world.h"

namespace kavtest {
namespace {

PublishedSet harbourSet() { return {"SKU1", "Harbour Approaches", "SET1", {{"A1"}}}; }

// The chart files below the world's folder.
std::vector<std::string> chartsBelow(const fs::path &root) {
  std::vector<std::string> found;
  for (const auto &entry : fs::recursive_directory_iterator(root))
    if (entry.path().extension() == ".BAP") found.push_back(entry.path().string());
  return found;
}

class ShopCliTest : public ShopWorld {
 protected:
  void SetUp() override {
    ShopWorld::SetUp();
    if (IsSkipped()) return;
    publish(harbourSet());
    setAccountSets({harbourSet()});
  }
};

TEST_F(ShopCliTest, AChosenFolderThatDoesNotExistYetIsMade) {
  const fs::path chosen = m_root / "new" / "deeper";
  const ShopRun run =
      runShop({"--refresh", "--select", "SKU1", "--install", "--choose-dir", chosen.string()});
  ASSERT_EQ(run.exitCode, 0) << run.dump();
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_EQ(chartsBelow(m_root), std::vector<std::string>{(chosen / "SET1" / "A1.BAP").string()});
  EXPECT_NE(run.chartSet("SKU1").find("\"installLocation\":\"" + chosen.string() + "\""),
            std::string::npos)
      << run.dump();
}

TEST_F(ShopCliTest, AChosenFolderThatCannotBeMadeFailsAndInstallsNothing) {
  std::ofstream(m_root / "blocked") << "a file where the folder would go\n";
  const fs::path chosen = m_root / "blocked" / "inside";
  const ShopRun run =
      runShop({"--refresh", "--select", "SKU1", "--install", "--choose-dir", chosen.string()});
  EXPECT_EQ(run.exitCode, 1) << run.dump();
  EXPECT_EQ(run.count("error"), 1u) << run.dump();
  EXPECT_NE(run.dump().find("the chosen folder " + chosen.string() + " cannot be made"),
            std::string::npos)
      << run.dump();
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
  EXPECT_TRUE(chartsBelow(m_root).empty());
}

// A step that fails makes the run exit 1 with the page's reason on standard
// error; a run whose steps all succeed exits 0 and says nothing there.
TEST_F(ShopCliTest, AFailedStepExitsOneWithItsReason) {
  const struct {
    const char *title;
    std::function<void()> arrange;
    std::vector<std::string> args;
    const char *reason;  // empty: the run succeeds
  } cases[] = {
      {"login refused by the service",
       [this] { std::ofstream(passwordFile()) << "not the password\n"; },
       {"--refresh"},
       "the refresh did not succeed: Status: Login refused: wrong e-mail address or password."},
      {"login dialog left empty", [this] { std::ofstream(passwordFile()) << "\n"; },
       {"--refresh"}, "the refresh did not succeed: Invalid Login."},
      {"account service answers 500",
       [this] { m_service.setMode("500", "/GetAccount_v2.xml"); }, {"--refresh"},
       "the refresh did not succeed: Status: Communications error. { 500 }"},
      {"account reply cut",
       [this] { m_service.setMode("cut", "/GetAccount_v2.xml"); }, {"--refresh"},
       "the refresh did not succeed: Status: Communications error. { 53 }"},
      {"nothing to install",
       [this] {
         publish(PublishedSet("SKU1", "Harbour Approaches", "SET1", {}));
       },
       {"--refresh", "--select", "SKU1", "--install"},
       "the install did not complete: Status: Error parsing index.xml."},
      {"archive never arrives", [this] { m_service.setMode("404", "/sets/SET1/A1"); },
       {"--refresh", "--select", "SKU1", "--install"},
       "the install did not complete: Status: BZB download FAILED after retry."},
      {"a cancel asked for after more bytes than the archive holds", [] {},
       {"--refresh", "--select", "SKU1", "--install", "--cancel-after-bytes", "900000000"},
       "the cancel after 900000000 bytes never happened: no transfer reported more than "},
      {"a close asked for after more bytes than the archive holds", [] {},
       {"--refresh", "--select", "SKU1", "--install", "--close-after-bytes", "900000000"},
       "the close after 900000000 bytes never happened: no transfer reported more than "},
      {"a cancel asked for where nothing is installed", [] {},
       {"--refresh", "--select", "SKU1", "--cancel-after-bytes", "1"},
       "the cancel after 1 bytes never happened: no transfer reported more than 0"},
      {"all steps succeed", [] {}, {"--refresh", "--select", "SKU1", "--install"},
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(installDir());
    std::ofstream(passwordFile()) << kTestPassword << "\n";
    publish(harbourSet());
    m_service.setModes("[]");
    c.arrange();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--choose-dir", installDir().string()});
    const ShopRun run = runShop(args);
    if (!*c.reason) {
      EXPECT_EQ(run.exitCode, 0) << run.dump();
      EXPECT_EQ(run.log.find("kavhost shop:"), std::string::npos) << run.dump();
      continue;
    }
    EXPECT_EQ(run.exitCode, 1) << run.dump();
    EXPECT_NE(run.log.find(std::string("kavhost shop: ") + c.reason), std::string::npos)
        << run.dump();
  }
}

// The chart-set lines are what the page lists and shows, with each set's
// folder from the record the page keeps in the configuration: escaped
// records and records written before names were escaped.
TEST_F(ShopCliTest, TheChartSetLinesComeFromThePageAndTheStoredRecords) {
  writeConfig(
      "[PlugIns/kav_pi/charts]\n"
      "SKU1=Harbour %3B Approaches;/srv/my%3Bcharts/SET1;\n"
      "SKU2=Old;name;/srv/old/SET2;\n"
      "SKU3=Never installed;;\n");
  const ShopRun run = runShop({});
  EXPECT_EQ(run.chartSet("SKU1"),
            "{\"type\":\"chartset\",\"sku\":\"SKU1\",\"name\":\"Harbour ; Approaches\","
            "\"status\":9,\"statusText\":\"Please update Chart List.\",\"installLocation\":"
            "\"/srv/my;charts\",\"chartDir\":\"/srv/my;charts/SET1\",\"updateAvailable\":false}")
      << run.dump();
  EXPECT_NE(run.chartSet("SKU2").find("\"name\":\"Old;name\",\"status\":9"), std::string::npos)
      << run.dump();
  EXPECT_NE(run.chartSet("SKU2").find("\"installLocation\":\"/srv/old\",\"chartDir\":\"/srv/old/"
                                      "SET2\""),
            std::string::npos)
      << run.dump();
  EXPECT_NE(run.chartSet("SKU3").find("\"installLocation\":\"\",\"chartDir\":\"\""),
            std::string::npos)
      << run.dump();
}

TEST_F(ShopCliTest, RelativeConfigDataAndChosenFoldersAreTakenFromTheCurrentFolder) {
  writeConfig();
  const std::string command = "cd '" + m_root.string() + "' && env XDG_RUNTIME_DIR='" +
                              runDir().string() + "' DISPLAY='" + m_display.name() +
                              "' LC_ALL=C '" + m_program +
                              "' --config kavhost.conf --data-dir data shop --user '" + kTestUser +
                              "' --password-file password.txt --refresh --select SKU1 --install "
                              "--choose-dir relative > out.txt 2> err.txt";
  const int status = system(command.c_str());
  std::ifstream out(m_root / "out.txt"), err(m_root / "err.txt");
  std::stringstream lines;
  lines << out.rdbuf() << "--- stderr:\n" << err.rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << lines.str();
  EXPECT_NE(lines.str().find("Chart installation complete."), std::string::npos) << lines.str();
  EXPECT_TRUE(fs::exists(m_root / "relative" / "SET1" / "A1.BAP")) << lines.str();
  EXPECT_TRUE(fs::exists(dataDir() / "kavhost.log"));
  // Progress is for a terminal; a file gets none of the downloads' lines.
  EXPECT_EQ(lines.str().find("download:"), std::string::npos) << lines.str();
}

}  // namespace
// An update asked of a set that is up to date: nothing is pressed or
// fetched, the run says there is nothing to update and succeeds.
TEST_F(ShopCliTest, AnUpdateOfASetThatIsUpToDateHasNothingToDo) {
  publish(harbourSet());
  const ShopRun installed =
      runShop({"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  ASSERT_EQ(installed.exitCode, 0) << installed.dump();
  m_service.clearRequests();
  const ShopRun run = runShop({"--refresh", "--select", "SKU1", "--update"});
  EXPECT_EQ(run.exitCode, 0) << run.dump();
  EXPECT_TRUE(run.has("{\"type\":\"info\",\"text\":\"nothing to update: SKU1 is up to date\"}"))
      << run.dump();
  EXPECT_EQ(run.count("press"), 1u) << "only the refresh: " << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 0u);
  EXPECT_EQ(run.log.find("kavhost shop:"), std::string::npos) << run.dump();
}

}  // namespace kavtest
