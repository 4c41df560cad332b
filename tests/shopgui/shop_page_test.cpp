// The shop page driven through `kavhost shop` under a private display,
// against the loopback vendor service: refresh, selection, install,
// reinstall, update, retries, cancel and close, hostile archives.
#include "shop_world.h"

namespace kavtest {
namespace {

// A1 comes before A2, and the install takes the archives in that order (the progress line counts
// A1 as 1/2). Tests that make A1 fail or cancel it can therefore check that A2 was not asked for.
PublishedSet harbourSet() { return {"SKU1", "Harbour Approaches", "SET1", {{"A1"}, {"A2"}}}; }

// A file that cannot be opened reads as empty text, so comparing the result with non-empty text
// also fails when the file is missing.
std::string readText(const fs::path &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Entries are whole lines of the form SKU=name;chart directory; and go in unchanged. A set without
// a directory is written with nothing between the semicolons, as in "SKU1=Harbour Approaches;;".
std::string chartsGroup(const std::vector<std::string> &entries) {
  std::string group = "[PlugIns/kav_pi/charts]\n";
  for (const std::string &e : entries) group += e + "\n";
  return group;
}

using ShopPageTest = ShopWorld;

// The two configured sets cover an entry without a chart directory and one with it. Nothing is
// published and the run does not ask for a refresh, so both must stay at status 9 whatever their
// entry says.
TEST_F(ShopPageTest, BeforeARefreshEveryChartSetAsksForOneAndOffersNoAction) {
  writeConfig(chartsGroup({"SKU1=Harbour Approaches;;",
                           "SKU2=Coastal Passage;" + (installDir() / "SET2").string() + ";"}));
  const ShopRun run = runShop({"--select", "SKU2", "--install"});
  EXPECT_EQ(run.exitCode, 1) << run.dump();
  EXPECT_TRUE(run.hasStatus("Status: Chart List Refresh required.")) << run.dump();
  // The empty label is the absence of an offer: --install has no action to carry out, which is
  // also why the run exits with 1.
  EXPECT_TRUE(run.has("{\"type\":\"action\",\"label\":\"\"}")) << run.dump();
  for (const char *sku : {"SKU1", "SKU2"}) {
    EXPECT_NE(run.chartSet(sku).find("\"status\":9,\"statusText\":\"Please update Chart List.\""),
              std::string::npos)
        << run.dump();
  }
  // The install has to stop before it asks for a folder, so not even the folder dialog may appear.
  EXPECT_EQ(run.count("dialog"), 0u);
}

TEST_F(ShopPageTest, RefreshOffersInstallReinstallAndUpdate) {
  const PublishedSet fresh = harbourSet();
  const PublishedSet current{"SKU2", "Coastal Passage", "SET2", {{"B1"}}};
  // Edition 2 is published here, while the index written into SET3 below says edition 1; that
  // difference alone makes this set an update.
  PublishedSet stale{"SKU3", "Offshore Banks", "SET3", {{"C1", "2"}}};
  for (const PublishedSet &set : {fresh, current, stale}) publish(set);
  setAccountSets({fresh, current, stale});
  // The installed sets keep the index they were installed with.
  const fs::path set2 = installDir() / "SET2", set3 = installDir() / "SET3";
  // The directories have to exist first, because neither copy_file nor an ofstream creates missing
  // parents.
  fs::create_directories(set2);
  fs::create_directories(set3);
  // Copying the published index makes the installed editions equal to the offered ones whatever
  // publish wrote, so SKU2 counts as current. It needs publish to have run already.
  fs::copy_file(m_service.filesDir() / "sets/SET2/index.xml", set2 / "index.xml");
  std::ofstream(set2 / "B1.BAP") << chartBytes("B1");
  std::ofstream(set2 / "chartInfo.txt") << "productSKU=SKU2\n";
  std::ofstream(set3 / "chartInfo.txt") << "productSKU=SKU3\n";
  std::ofstream(set3 / "index.xml")
      << "<charts><chart><title>C1</title><raster_edition>1</raster_edition>"
         "<x_quorel_bzb_name>C1.zip</x_quorel_bzb_name></chart></charts>";
  // SKU1 is left out of the configuration on purpose of the first case: with no entry it is a set
  // not yet installed, which gives status 7.
  writeConfig(chartsGroup({"SKU2=Coastal Passage;" + set2.string() + ";",
                           "SKU3=Offshore Banks;" + set3.string() + ";"}));

  const struct {
    const char *sku;
    int status;
    const char *label;
  } cases[] = {{"SKU1", 7, "Install Selected Chartset"},
               {"SKU2", 2, "Reinstall Selected Chartset"},
               {"SKU3", 3, "Update Selected Chartset"}};
  // These runs refresh and select but do not install, so the files and editions prepared above
  // stay the same and the cases do not depend on their order.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sku);
    const ShopRun run = runShop({"--refresh", "--select", c.sku});
    EXPECT_EQ(run.exitCode, 0) << run.dump();
    EXPECT_TRUE(run.hasStatus("Status: Ready")) << run.dump();
    EXPECT_TRUE(run.has(std::string("{\"type\":\"action\",\"label\":\"") + c.label + "\"}"))
        << run.dump();
    EXPECT_NE(run.chartSet(c.sku).find("\"status\":" + std::to_string(c.status)), std::string::npos)
        << run.dump();
  }
}

TEST_F(ShopPageTest, InstallPutsTheChartSetIntoTheChosenFolder) {
  publish(harbourSet());
  setAccountSets({harbourSet()});
  const ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  // What follows reads files and settings the install leaves behind, so a failed run ends the test
  // here instead of adding a string of follow-on failures.
  ASSERT_EQ(run.exitCode, 0) << run.dump();
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_TRUE(run.has(
      "{\"type\":\"dialog\",\"kind\":\"folder\",\"title\":\"Choose chart install location.\","
      "\"answer\":\"" +
      installDir().string() + "\"}"))
      << run.dump();
  // The chosen folder is the parent: the charts go into a directory beneath it named after the
  // set, here SET1.
  const fs::path chartDir = installDir() / "SET1";
  EXPECT_TRUE(fs::exists(chartDir / "A1.BAP"));
  EXPECT_TRUE(fs::exists(chartDir / "A2.BAP"));
  EXPECT_EQ(readText(chartDir / "chartInfo.txt"), "productSKU=SKU1\n");
  EXPECT_EQ(readText(chartDir / "index.xml"),
            readText(m_service.filesDir() / "sets/SET1/index.xml"));
  // One match covers three fields in a row: the status has gone to 2, installLocation is the
  // folder chosen in the dialog, and chartDir is the SET1 directory inside it.
  EXPECT_NE(run.chartSet("SKU1").find(
                "\"status\":2,\"statusText\":\"Installed, Up-to-date.\",\"installLocation\":\"" +
                installDir().string() + "\",\"chartDir\":\"" + chartDir.string() + "\""),
            std::string::npos)
      << run.dump();
  // The configuration keeps the chart directory and not its parent. Later runs read this entry to
  // find the installed set, as the reinstall and update tests do with entries they write
  // themselves.
  EXPECT_NE(readConfig().find("SKU1=Harbour Approaches;" + chartDir.string() + ";"),
            std::string::npos);
  EXPECT_EQ(readConfig().find(kTestPassword), std::string::npos);
  // A count of exactly one rules out both a skipped archive and a second fetch of one that already
  // arrived.
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 1u);
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A2.zip"), 1u);
  // The host was given the chart directory and rescanned it.
  EXPECT_NE(readConfig().find("ChartDir1=" + chartDir.string() + "\n"), std::string::npos)
      << readConfig();
  EXPECT_NE(readText(dataDir() / "kavhost.log")
                .find("chart database: " + (chartDir / "A1.BAP").string() + ": Init 0"),
            std::string::npos);
  // A second process scans the directory, so the installed chart is shown to open without any
  // state of the run that installed it.
  const ShopRun scan = runKavhost("scan", {chartDir.string()});
  EXPECT_NE(scan.dump().find("{\"path\":\"" + (chartDir / "A2.BAP").string() + "\",\"init\":0"),
            std::string::npos)
      << scan.dump();
  // The progress line names the archive and its place in the queue.
  bool progressShown = false;
  // The text searched for stops at the parenthesis that opens the byte count, since the counts
  // themselves vary with the transfer.
  for (const std::string &line : run.lines) {
    progressShown =
        progressShown || line.find("Downloading chart: A1 (1/2) (") != std::string::npos;
  }
  EXPECT_TRUE(progressShown) << run.dump();
}

// Host directories are compared with the chart directory component by
// component: one that only starts like it as text does not hold it.
TEST_F(ShopPageTest, AChartDirectoryIsAddedUnlessAHostDirectoryHoldsIt) {
  publish(harbourSet());
  setAccountSets({harbourSet()});
  const std::string chartDir = (installDir() / "SET1").string();
  // For a chart directory ending in SET1, the host directories ending in SE and SET are prefixes
  // as text but different path components, so it is added. Its parent, with or without a trailing
  // slash, and the directory itself already hold it.
  const struct {
    std::string hostDir;
    bool added;
  } cases[] = {{(installDir() / "SE").string(), true},
               {(installDir() / "SET").string(), true},
               {installDir().string(), false},
               {installDir().string() + "/", false},
               {chartDir, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.hostDir);
    // The set's directory goes and the configuration is written anew in each pass, so no case
    // inherits charts or host directories from the one before.
    fs::remove_all(installDir() / "SET1");
    writeConfig("[ChartDirectories]\nChartDir1=" + c.hostDir + "\n");
    const ShopRun run = runShop(
        {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
    EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
    // The host's own entry has to survive in every case, whether or not a second one is added.
    EXPECT_NE(readConfig().find("ChartDir1=" + c.hostDir + "\n"), std::string::npos)
        << readConfig();
    // Comparing the search result with the expected flag checks both directions: the entry must be
    // there when added is true and absent when it is false. ChartDir1 is taken, so an added
    // directory gets ChartDir2.
    EXPECT_EQ(readConfig().find("ChartDir2=" + chartDir + "\n") != std::string::npos, c.added)
        << readConfig();
  }
}

TEST_F(ShopPageTest, OkWithAnEmptyPasswordIsAnInvalidLogin) {
  // The password file holds just a line end, which reads as an empty password.
  std::ofstream(passwordFile()) << "\n";
  const ShopRun run = runShop({"--refresh"});
  EXPECT_EQ(run.exitCode, 1) << run.dump();
  EXPECT_TRUE(run.has("{\"type\":\"dialog\",\"kind\":\"login\",\"title\":\"OpenCPN Login\"}"))
      << run.dump();
  EXPECT_TRUE(run.hasStatus("Invalid Login.")) << run.dump();
  // The login is turned down before the account is asked for, so the count for this request stays
  // at zero.
  EXPECT_EQ(m_service.requestsFor("/GetAccount_v2.xml"), 0u);
}

TEST_F(ShopPageTest, BlanksAroundTheEmailAddressAreNotSent) {
  // The address is passed with two blanks before it and one after. The host is started through
  // runKavhost, with the user and password file spelled out here.
  const ShopRun run = runKavhost("shop", {"--user", std::string("  ") + kTestUser + " ",
                                          "--password-file", passwordFile().string(), "--refresh"});
  EXPECT_TRUE(run.hasStatus("Status: Ready")) << run.dump();
  const std::vector<std::string> requests = m_service.requests();
  // Guards the access to the first request below, which would be out of bounds on an empty list.
  ASSERT_FALSE(requests.empty());
  // The quotes are part of the text searched for and sit directly against the address, so a blank
  // left on either side would break the match.
  EXPECT_NE(requests[0].find(std::string("\"email\": [\"") + kTestUser + "\"]"), std::string::npos)
      << requests[0];
  EXPECT_NE(requests[0].find(std::string("\"password\": [\"") + kTestPassword + "\"]"),
            std::string::npos);
}

TEST_F(ShopPageTest, AnIndexWithoutChartsEndsTheInstall) {
  // The index is published and can be fetched, but lists no charts. The shop has to treat that as
  // an error, not as an install with nothing to do.
  PublishedSet empty{"SKU1", "Harbour Approaches", "SET1", {}};
  publish(empty);
  setAccountSets({empty});
  const ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_TRUE(run.hasStatus("Status: Error parsing index.xml.")) << run.dump();
  EXPECT_EQ(run.count("messagebox"), 0u);
  // The set stays at 7, not installed, so it can be tried again.
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
}

TEST_F(ShopPageTest, AReinstallWhoseChartsAllExistDownloadsNothing) {
  publish(harbourSet());
  setAccountSets({harbourSet()});
  const fs::path chartDir = installDir() / "SET1";
  fs::create_directories(chartDir);
  // The word "installed" differs from what the published archives hold, so finding it again at the
  // end shows that the file was not replaced.
  for (const char *chart : {"A1.BAP", "A2.BAP"}) std::ofstream(chartDir / chart) << "installed";
  // With the published index in place the editions agree, and the page offers a reinstall and not
  // an update.
  fs::copy_file(m_service.filesDir() / "sets/SET1/index.xml", chartDir / "index.xml");
  writeConfig(chartsGroup({"SKU1=Harbour Approaches;" + chartDir.string() + ";"}));
  const ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_TRUE(run.has("{\"type\":\"action\",\"label\":\"Reinstall Selected Chartset\"}"))
      << run.dump();
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  // The counts are unsigned, so their sum is zero only if neither archive was requested.
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip") + m_service.requestsFor("/sets/SET1/A2.zip"),
            0u);
  EXPECT_EQ(readText(chartDir / "A1.BAP"), "installed");
}

TEST_F(ShopPageTest, OnlyParenthesesAndQuotesAreDecodedWhenSkippingInstalledCharts) {
  // B%281%29.zip decodes to B(1) and matches the installed B(1).BAP, so it is skipped. D%20E.zip
  // keeps its %20, does not match "D E.BAP", and is fetched although that file is there.
  PublishedSet set{"SKU1",
                   "Harbour Approaches",
                   "SET1",
                   {{"B(1)", "1", "B%281%29.zip"}, {"D E", "1", "D%20E.zip"}}};
  publish(set);
  setAccountSets({set});
  // No index and no configuration entry are written for this set, so the skip rests on the chart
  // files alone.
  const fs::path chartDir = installDir() / "SET1";
  fs::create_directories(chartDir);
  std::ofstream(chartDir / "B(1).BAP") << "installed";
  std::ofstream(chartDir / "D E.BAP") << "installed";
  const ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/B%281%29.zip"), 0u);
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/D%20E.zip"), 1u);
}

TEST_F(ShopPageTest, AnUpdateRemovesDroppedChartsAndFetchesChangedOnes) {
  // Against the index installed below, A1 goes from edition 1 to 2, A3 is new and OLD is no longer
  // listed: one changed, one added and one dropped chart.
  PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1", "2"}, {"A3", "1"}}};
  publish(set);
  setAccountSets({set});
  const fs::path chartDir = installDir() / "SET1";
  fs::create_directories(chartDir);
  std::ofstream(chartDir / "index.xml")
      << "<charts><chart><title>A1</title><raster_edition>1</"
         "raster_edition><x_quorel_bzb_name>A1.zip"
         "</x_quorel_bzb_name></chart><chart><title>OLD</title><raster_edition>1</raster_edition>"
         "<x_quorel_bzb_name>OLD.zip</x_quorel_bzb_name></chart></charts>";
  // OLD gets two files with different extensions, because dropping a chart has to remove both of
  // them and not just the BAP file.
  for (const char *file : {"A1.BAP", "OLD.BAP", "OLD.BSB"})
    std::ofstream(chartDir / file) << "edition 1";
  std::ofstream(chartDir / "chartInfo.txt") << "productSKU=SKU1\n";
  writeConfig(chartsGroup({"SKU1=Harbour Approaches;" + chartDir.string() + ";"}));
  // Every archive download fails, so whatever is gone was removed before them.
  m_service.setMode("404", "/sets/SET1/A");
  // The failing path is the common start of A1.zip and A3.zip. The index does not begin with it,
  // so the shop can still work out what to remove.
  const ShopRun failed = runShop({"--refresh", "--select", "SKU1", "--update"});
  EXPECT_TRUE(failed.has("{\"type\":\"action\",\"label\":\"Update Selected Chartset\"}"))
      << failed.dump();
  EXPECT_FALSE(fs::exists(chartDir / "OLD.BAP"));
  EXPECT_FALSE(fs::exists(chartDir / "OLD.BSB"));
  // A changed chart keeps its old file until the new archive has arrived, so a failed update does
  // not take away a chart that was usable.
  EXPECT_EQ(readText(chartDir / "A1.BAP"), "edition 1");

  // An empty list lifts the failures. The second run starts from the directory the failed one left
  // and must still find an update to make.
  m_service.setModes("[]");
  const ShopRun run = runShop({"--refresh", "--select", "SKU1", "--update"});
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_EQ(readText(chartDir / "A1.BAP"), chartBytes("A1"));
  EXPECT_TRUE(fs::exists(chartDir / "A3.BAP"));
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":2"), std::string::npos) << run.dump();
}

// Unpacking of one archive fails `failures` times in a row.
class RetryTest : public ShopWorld, public ::testing::WithParamInterface<int> {};

TEST_P(RetryTest, TheFourthConsecutiveUnpackFailureStopsTheQueue) {
  const int failures = GetParam();
  publish(harbourSet());
  setAccountSets({harbourSet()});
  // The archive is corrupt for the given number of requests and intact afterwards. With 3, the
  // fourth request succeeds; with 4, the fourth failure ends the queue.
  m_service.setModes("[{\"mode\": \"corrupt_zip\", \"path\": \"/sets/SET1/A1.zip\", \"count\": " +
                     std::to_string(failures) + "}]");
  const ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  if (failures < 4) {
    EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
    // Each failure costs one request and the good archive one more, so 3 failures make 4 requests.
    EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), static_cast<size_t>(failures) + 1);
    EXPECT_TRUE(fs::exists(installDir() / "SET1" / "A1.BAP"));
    return;
  }
  EXPECT_FALSE(run.archiveInStatus("Status: BZB download FAILED after retry.",
                                    (dataDir() / "kav_pi" / "tmp" / "SET1-A1").string())
                   .empty())
      << run.dump();
  // Four requests are also what the passing case makes, so this count alone does not tell them
  // apart. That A2 is not requested shows that the whole queue stopped and not just this archive.
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 4u);
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A2.zip"), 0u);
  EXPECT_EQ(run.count("messagebox"), 0u);
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
  EXPECT_FALSE(fs::exists(installDir() / "SET1" / "A1.BAP"));
}

// 3 and 4 are the values on either side of the limit: the last count that still recovers and the
// first that does not.
INSTANTIATE_TEST_SUITE_P(Failures, RetryTest, ::testing::Values(3, 4));

// A transfer cut off after half the archive is fetched again; what arrived
// before the cut is never unpacked.
TEST_F(ShopPageTest, AnArchiveCutMidTransferIsFetchedAgain) {
  PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  ZipBuilder twoCharts;
  // A1.BAP goes in first, so unpacking the front part of a cut archive could leave it behind; its
  // absence is checked after the failed run.
  twoCharts.file("A1.BAP", chartBytes("A1")).file("A1x.BAP", std::string(200000, 'x'));
  // This has to follow publish, since it replaces the archive published under the same path.
  m_service.writeFile("sets/SET1/A1.zip", twoCharts.bytes());
  // Four cuts use up all the tries, so the first run fails. The single cut set further down leaves
  // the second try whole, and that run completes.
  m_service.setModes("[{\"mode\": \"cut\", \"path\": \"/sets/SET1/A1.zip\", \"count\": 4}]");
  const ShopRun failed = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 4u);
  EXPECT_EQ(failed.count("messagebox"), 0u) << failed.dump();
  EXPECT_FALSE(fs::exists(installDir() / "SET1" / "A1.BAP"));
  EXPECT_NE(failed.chartSet("SKU1").find("\"status\":7"), std::string::npos) << failed.dump();

  m_service.setModes("[{\"mode\": \"cut\", \"path\": \"/sets/SET1/A1.zip\", \"count\": 1}]");
  const ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  // Comparing all 200000 bytes shows that the file came from a complete archive and not from one
  // joined or cut short.
  EXPECT_EQ(readText(installDir() / "SET1" / "A1x.BAP"), std::string(200000, 'x'));
}

class InterruptedDownloadTest : public ShopWorld {
 protected:
  void SetUp() override {
    ShopWorld::SetUp();
    // A skip in the base SetUp returns from that function only, so this one has to stop by itself
    // before it uses a service that may not be running.
    if (IsSkipped()) return;
    publish(harbourSet());
    setAccountSets({harbourSet()});
    // A1's archive arrives slowly enough to be interrupted.
    ZipBuilder big;
    // The content is 2 << 20, or 2097152 bytes, far above the 100000 at which the tests cancel or
    // close. In chunks of 32768 that mark falls in the fourth: three make 98304, four make 131072.
    big.file("A1.BAP", std::string(2 << 20, 'x'));
    m_service.writeFile("sets/SET1/A1.zip", big.bytes());
    m_service.setModes(
        "[{\"mode\": \"trickle\", \"path\": \"/sets/SET1/A1.zip\", \"chunk\": 32768, \"delay\": "
        "0.05}]");
  }
};

// What the page shows after the cancel, and what it left in the temporary
// area: nothing of the archive.
void expectCancelled(const ShopRun &run, const fs::path &tmp) {
  EXPECT_TRUE(run.has("{\"type\":\"press\",\"button\":\"Cancel Operation\"}")) << run.dump();
  EXPECT_TRUE(run.hasMessageBox("Chart download cancelled.")) << run.dump();
  // Exactly one box means that the cancel message was not followed by a second one, such as the
  // completion message.
  EXPECT_EQ(run.count("messagebox"), 1u);
  const auto press = std::find(run.lines.begin(), run.lines.end(),
                               "{\"type\":\"press\",\"button\":\"Cancel Operation\"}");
  // The search starts at the press, so what must be absent is an unpack begun after the cancel. If
  // there was no press, the range is empty and the first check has already failed.
  EXPECT_EQ(
      std::find(press, run.lines.end(), "{\"type\":\"status\",\"text\":\"Processing chart...\"}"),
      run.lines.end())
      << run.dump();
  // The status as the box shows; closing the options afterwards says OK.
  std::string statusAtTheBox;
  // Keeps the last status between the press and the first box after it, and stops there so that
  // later statuses do not overwrite it.
  for (auto line = press; line != run.lines.end(); ++line) {
    if (line->find("{\"type\":\"messagebox\"") == 0) break;
    if (line->find("{\"type\":\"status\"") == 0) statusAtTheBox = *line;
  }
  EXPECT_EQ(statusAtTheBox, "{\"type\":\"status\",\"text\":\"Status:  Cancelled.\"}") << run.dump();
  // With an error code, a temporary area that does not exist ends the loop at once instead of
  // throwing: no directory means no archive left.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec))
    EXPECT_NE(it->path().extension(), ".BZB") << it->path();
}

TEST_F(InterruptedDownloadTest, CancelStopsTheDownloadAndInstallsNothing) {
  const ShopRun run = runShop({"--refresh", "--select", "SKU1", "--install", "--choose-dir",
                               installDir().string(), "--cancel-after-bytes", "100000"});
  expectCancelled(run, dataDir() / "kav_pi" / "tmp");
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
  EXPECT_FALSE(fs::exists(installDir() / "SET1" / "A1.BAP"));
  // Cancelling ends the whole queue, not just the archive in transfer.
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A2.zip"), 0u);
}

// The archive's bytes reach its file as they arrive, so the scripted shop
// can act on a few hundred of them.
TEST_F(InterruptedDownloadTest, CancelActsOnTheFirstHundredBytes) {
  // The archive made in SetUp is replaced by a small one. A writer that held back a few thousand
  // bytes would show next to nothing of it before the end, so the cancel would come too late.
  m_service.writeFile("sets/SET1/A1.zip",
                      ZipBuilder().file("A1.BAP", std::string(3000, 'x')).bytes());
  m_service.setModes(
      R"([{"mode": "trickle", "path": "/sets/SET1/A1.zip", "chunk": 64, "delay": 0.05}])");
  // In chunks of 64 bytes the mark of 100 is passed by the second one, at 128.
  const ShopRun run = runShop({"--refresh", "--select", "SKU1", "--install", "--choose-dir",
                               installDir().string(), "--cancel-after-bytes", "100"});
  expectCancelled(run, dataDir() / "kav_pi" / "tmp");
  EXPECT_FALSE(fs::exists(installDir() / "SET1" / "A1.BAP"));
}

// The status line follows the transfer: on a slow link it moves many times,
// and on any link its last count, before the unpack, is the whole archive;
// no bare "Status: OK" follows the transfer.
TEST_F(InterruptedDownloadTest, TheByteCounterMovesWithTheTransfer) {
  // Builds the same archive as SetUp, so its size is the total that the page should show.
  const size_t archiveBytes =
      ZipBuilder().file("A1.BAP", std::string(2 << 20, 'x')).bytes().size();
  char whole[64];
  // The padding has to match the status text exactly: for 2100000 bytes the first number is 2.1
  // filled to six places and the second is 2 filled to four.
  snprintf(whole, sizeof whole, "(%6.1f MiB / %4.0f MiB)", archiveBytes / 1e6, archiveBytes / 1e6);
  // The empty string leaves the trickle from SetUp in force and "[]" lifts it. The trickled pass
  // has to come first, because a lifted mode stays lifted.
  for (const char *modes : {"", "[]"}) {
    SCOPED_TRACE(*modes ? "fast" : "trickled");
    if (*modes) m_service.setModes(modes);
    // Without this the second pass would find A1.BAP installed, skip its download and report no
    // counts.
    fs::remove_all(installDir());
    const ShopRun run = runShop(
        {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
    ASSERT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
    std::vector<std::string> counts;
    for (const std::string &line : run.lines)
      if (line.find("\"text\":\"Downloading chart: A1 (1/2) (") != std::string::npos)
        counts.push_back(line);
    ASSERT_FALSE(counts.empty()) << run.dump();
    EXPECT_NE(counts.back().find(whole), std::string::npos) << counts.back() << " " << whole;
    // A fast transfer may be over after very few reports, so a minimum number of counts is asked
    // of the trickled pass alone.
    if (!*modes) {
      EXPECT_GE(counts.size(), 5u) << run.dump();
    }
    EXPECT_FALSE(run.hasStatus("Status: OK")) << run.dump();
  }
}

// Unthrottled, the archive arrives between two looks of a timer: the run
// still acts at the byte it names, as the transfer reports it, every time.
TEST_F(InterruptedDownloadTest, OnAFastLinkCancelAndCloseActAtTheirByte) {
  m_service.setModes("[]");
  // Whether the run catches the byte in time could depend on chance on a fast link, so the same
  // pair of runs is repeated.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const ShopRun cancelled = runShop({"--refresh", "--select", "SKU1", "--install", "--choose-dir",
                                       installDir().string(), "--cancel-after-bytes", "100000"});
    // A cancel or close that the script asked for is a normal end, so the exit code is 0 although
    // nothing was installed.
    EXPECT_EQ(cancelled.exitCode, 0) << cancelled.dump();
    EXPECT_EQ(cancelled.count("cancel"), 1u) << cancelled.dump();
    expectCancelled(cancelled, dataDir() / "kav_pi" / "tmp");
    EXPECT_FALSE(fs::exists(installDir() / "SET1" / "A1.BAP"));
    const ShopRun closed = runShop({"--refresh", "--select", "SKU1", "--install", "--choose-dir",
                                    installDir().string(), "--close-after-bytes", "100000"});
    EXPECT_EQ(closed.exitCode, 0) << closed.dump();
    EXPECT_EQ(closed.count("close"), 1u) << closed.dump();
    // This is where the two ways of stopping differ: a cancel shows one box, closing the options
    // shows none.
    EXPECT_EQ(closed.count("messagebox"), 0u) << closed.dump();
    EXPECT_FALSE(fs::exists(installDir() / "SET1" / "A1.BAP"));
  }
}

TEST_F(InterruptedDownloadTest, ClosingTheOptionsDuringADownloadShowsNoBoxAndUnpacksNothing) {
  const ShopRun run = runShop({"--refresh", "--select", "SKU1", "--install", "--choose-dir",
                               installDir().string(), "--close-after-bytes", "100000"});
  EXPECT_EQ(run.count("close"), 1u) << run.dump();
  EXPECT_EQ(run.count("messagebox"), 0u) << run.dump();
  EXPECT_FALSE(run.hasStatus("Processing chart...")) << run.dump();
  // After a cancel, closing the options ends with an OK status. Closing during the download must
  // leave the cancelled status without it.
  EXPECT_FALSE(run.hasStatus("Status: OK")) << run.dump();
  EXPECT_TRUE(run.hasStatus("Status:  Cancelled.")) << run.dump();
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
  EXPECT_FALSE(fs::exists(installDir() / "SET1" / "A1.BAP"));
}

// An archive with entries that reach outside the chart directory, as the
// shop sees it: the install fails after its retries and writes nothing. The
// extractor's own tests go through the ways an archive can hide them.
TEST_F(ShopPageTest, AnArchiveReachingOutsideTheChartDirectoryInstallsNothing) {
  publish(harbourSet());
  setAccountSets({harbourSet()});
  // The first entry is an ordinary chart, the second climbs two levels and the third is an
  // absolute path. That A1.BAP is missing afterwards shows that the archive is refused as a whole,
  // not entry by entry.
  m_service.writeFile("sets/SET1/A1.zip", ZipBuilder()
                                              .file("A1.BAP", chartBytes("A1"))
                                              .file("../../escaped.BAP", "evil")
                                              .file("/tmp/kav-escaped.BAP", "evil")
                                              .bytes());
  const ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  // The archive's own names: refused at once, as a name given twice is.
  EXPECT_FALSE(run.archiveInStatus("Status: Chart archive refused.",
                                    (dataDir() / "kav_pi" / "tmp" / "SET1-A1").string())
                   .empty())
      << run.dump();
  // A refusal is final: there is one request here, where an archive that fails to unpack is asked
  // for up to four times.
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 1u);
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_FALSE(fs::exists(m_root / "escaped.BAP"));
  EXPECT_FALSE(fs::exists(installDir() / "escaped.BAP"));
  EXPECT_FALSE(fs::exists("/tmp/kav-escaped.BAP"));
  EXPECT_FALSE(fs::exists(installDir() / "SET1" / "A1.BAP"));
}

// A vendor that trickles an archive at 3 bytes a second, which no real link
// falls to for long: the transfer fails once the stall time (shortened here
// from 30 seconds by the setting) has passed at that rate, and the archive
// is fetched again.
TEST_F(ShopPageTest, AnArchiveThatTricklesIsFetchedAgain) {
  PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  // The count of 1 slows the first request alone, so the second one gets the archive at full
  // speed.
  m_service.setModes(R"([{"mode": "trickle", "path": "/sets/SET1/A1.zip", "chunk": 3, "delay": 1,)"
                     R"( "count": 1}])");
  writeConfig("ArchiveStallSeconds=2\n");
  const ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  // One request for the transfer that stalled and one for the repeat.
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 2u);
  EXPECT_EQ(readText(installDir() / "SET1" / "A1.BAP"), chartBytes("A1"));
}

TEST_F(ShopPageTest, AFailedFirstThumbnailStopsFurtherThumbnailDownloads) {
  PublishedSet first = harbourSet();
  // SKU1 has no picture to serve while SKU2 keeps the default, so the missing request for SKU2.png
  // comes from the first failure and not from a missing picture.
  first.thumbnail = false;
  PublishedSet second{"SKU2", "Coastal Passage", "SET2", {{"B1"}}};
  publish(first);
  publish(second);
  // The set without a picture has to be listed first, since it is the failure of the first
  // thumbnail that stops the others.
  setAccountSets({first, second});
  const ShopRun run = runShop({"--refresh"});
  // A missing picture does not fail the refresh, which still ends ready.
  EXPECT_TRUE(run.hasStatus("Status: Ready")) << run.dump();
  EXPECT_EQ(m_service.requestsFor("/kav/SKU1.png"), 1u);
  EXPECT_EQ(m_service.requestsFor("/kav/SKU2.png"), 0u);
}

// The picture is kept in the build's test folder for a person to look at.
TEST_F(ShopPageTest, ScreenshotOfThePageAfterARefresh) {
  std::vector<PublishedSet> sets = {
      harbourSet(),
      PublishedSet("SKU2", "Coastal Passage and the Outer Approaches to the Northern Harbour",
                   "SET2", {{"B1"}}),
      PublishedSet("SKU3", "Offshore Banks", "SET3", {{"C1"}})};
  for (const PublishedSet &set : sets) publish(set);
  setAccountSets(sets);
  const fs::path picture = fs::path(KAV_TEST_BIN_DIR_OUTPUT) / "shop_page_after_refresh.png";
  const ShopRun run = runShop({"--refresh", "--select", "SKU2", "--screenshot", picture.string()});
  EXPECT_TRUE(
      run.has("{\"type\":\"screenshot\",\"path\":\"" + picture.string() + "\",\"saved\":true}"))
      << run.dump();
  // file_size throws if the picture is missing, which also fails the test; the limit rules out an
  // empty or cut-off file but says nothing about what it shows.
  EXPECT_GT(fs::file_size(picture), 1000u);
}

}  // namespace
}  // namespace kavtest
