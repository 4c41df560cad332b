// The shop's list in the host's configuration: round trips, the purge rules
// and the status codes with their texts.
#include <gtest/gtest.h>

#include "shop_config.h"
#include "shop_host_env.h"

namespace {

using kavtest::ShopHost;

// The tests here work on process-wide state, the chart list and the g_ globals, beside the host's
// configuration. Each test therefore starts from a reset host; what one test adds or saves must
// not reach the next.
class ShopModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ShopHost::instance().reset(); }
  wxFileConfig *config() { return ShopHost::instance().config(); }

  // Puts a chart straight into the list, with no check for duplicates, so tests can set up lists
  // that a purge would change. The chart folder is derived only when there is an install location:
  // "/data/charts" with SKU1 gives "/data/charts/SKU1", and an empty location leaves both empty.
  // The returned pointer shares ownership with the list.
  static itemChartPtr addChart(const wxString &sku, const wxString &name,
                               const wxString &installLocation = wxEmptyString) {
    auto chart = std::make_shared<itemChart>(sku);
    chart->productName = name;
    chart->installLocation = installLocation;
    if (!installLocation.empty()) chart->chartDir = installLocation + "/" + sku;
    g_ChartArray().push_back(chart);
    return chart;
  }
  // Keeps list order, duplicates and empty SKUs, so comparing with the result checks the order and
  // number of charts as well as their keys.
  static std::vector<std::string> skus() {
    std::vector<std::string> out;
    for (const auto &chart : g_ChartArray()) out.push_back(std::string(chart->productSKU.utf8_str()));
    return out;
  }
};

TEST_F(ShopModelTest, SaveAndLoadRoundTrip) {
  addChart("SKU1", "Harbour set", "/data/charts");
  addChart("SKU2", "Never installed");
  g_lastInstallDir() = "/data/charts";
  saveShopConfig();

  wxString value;
  ASSERT_TRUE(config()->Read("/PlugIns/kav_pi/charts/SKU1", &value));
  // A record is the name, a semicolon, the chart folder and a closing semicolon. The install
  // location has no field of its own; loading takes it as the parent of the chart folder, which is
  // why it is checked again after the load below.
  EXPECT_EQ("Harbour set;/data/charts/SKU1;", value);
  ASSERT_TRUE(config()->Read("/PlugIns/kav_pi/charts/SKU2", &value));
  EXPECT_EQ("Never installed;;", value);
  EXPECT_EQ("/data/charts", config()->Read("/PlugIns/kav_pi/lastInstallDir", ""));

  // The memory side is emptied while the configuration stays, so whatever is found after the load
  // can only have come from the stored records.
  g_ChartArray().clear();
  g_lastInstallDir().clear();
  loadShopConfig();
  // This has to be an ASSERT, because the lines after it index the first two charts.
  ASSERT_EQ((std::vector<std::string>{"SKU1", "SKU2"}), skus());
  EXPECT_EQ("/data/charts/SKU1", g_ChartArray()[0]->chartDir);
  EXPECT_EQ("/data/charts", g_ChartArray()[0]->installLocation);
  EXPECT_TRUE(g_ChartArray()[1]->chartDir.empty());
  EXPECT_TRUE(g_ChartArray()[1]->installLocation.empty());
  EXPECT_EQ("/data/charts", g_lastInstallDir());

  // Until the list counts as refreshed, a chart's status is STAT_REQUESTABLE whatever else it
  // holds. With the flag set and no update pending, the install location decides between the two
  // codes below.
  g_chartListRefreshed() = true;
  EXPECT_EQ(STAT_READY_DOWNLOAD, g_ChartArray()[1]->getChartStatus());
  EXPECT_EQ(STAT_CURRENT, g_ChartArray()[0]->getChartStatus());
}

TEST_F(ShopModelTest, LoadingAgainRemovesTheCopies) {
  addChart("SKU1", "Harbour set", "/data/charts");
  saveShopConfig();
  // The list is deliberately not cleared first: the stored SKU1 meets the one still in memory, and
  // only one of them may remain.
  loadShopConfig();
  EXPECT_EQ((std::vector<std::string>{"SKU1"}), skus());
}

TEST_F(ShopModelTest, ConfigurationValuesAreSplitAtSemicolons) {
  // The install location is the chart folder without its last component, so "/a/b" gives "/a". A
  // value without a semicolon is all name, and an empty name is accepted.
  struct Case {
    const char *value;
    const char *name;
    const char *chartDir;
    const char *installLocation;
  } cases[] = {
      {"Set;/srv/charts/SET1;", "Set", "/srv/charts/SET1", "/srv/charts"},
      {"Only a name", "Only a name", "", ""},
      {"Set;;", "Set", "", ""},
      {";/a/b;", "", "/a/b", "/a"},
  };
  for (const Case &c : cases) {
    // SetUp runs once for the whole test, so each row resets the host itself; otherwise the charts
    // of earlier rows would break the count of one.
    ShopHost::instance().reset();
    config()->Write("/PlugIns/kav_pi/charts/K", wxString(c.value));
    loadShopConfig();
    ASSERT_EQ(1u, g_ChartArray().size()) << c.value;
    EXPECT_EQ(c.name, g_ChartArray()[0]->productName) << c.value;
    EXPECT_EQ(c.chartDir, g_ChartArray()[0]->chartDir) << c.value;
    EXPECT_EQ(c.installLocation, g_ChartArray()[0]->installLocation) << c.value;
  }
}

// Records written before names were escaped stay readable: the directory is
// the last field, or the shortest absolute path at the end, so a name that
// held ";" does not become the chart folder.
TEST_F(ShopModelTest, RecordsWrittenUnescapedReadTheirFolderFromTheEnd) {
  // The closing semicolon is dropped first, then the folder is sought from the right. In
  // "Set;/home/me/a;b/SET1;" the last field "b/SET1" is not absolute, so the folder grows
  // leftwards to "/home/me/a;b/SET1". In the first row the last field is empty: there is no
  // folder, and all before it is name. A percent sign without two hex digits after it, as in
  // "5%;", stays as it is.
  struct Case {
    const char *value;
    const char *name;
    const char *chartDir;
  } cases[] = {
      {"Harmless name;/some/other/folder;;;", "Harmless name;/some/other/folder;", ""},
      {"Harmless name;/some/other/folder;;/srv/charts/SET1;", "Harmless name;/some/other/folder;",
       "/srv/charts/SET1"},
      {"Set;/home/me/a;b/SET1;", "Set", "/home/me/a;b/SET1"},
      {"Set;C:\\Charts\\SET1;", "Set", "C:\\Charts\\SET1"},
      {"100%25 %3B done;/x/SET1;", "100% ; done", "/x/SET1"},
      {"Rate 5%;/x/50%/SET1;", "Rate 5%", "/x/50%/SET1"},
      // Percent escapes are read in either case, as everywhere else.
      {"Name %3b x%25;/x/SET1;", "Name ; x%", "/x/SET1"},
      {"Set\\;x;/srv/SET1;", "Set\\;x", "/srv/SET1"},
  };
  for (const Case &c : cases) {
    ShopHost::instance().reset();
    config()->Write("/PlugIns/kav_pi/charts/K", wxString::FromUTF8(c.value));
    loadShopConfig();
    ASSERT_EQ(1u, g_ChartArray().size()) << c.value;
    EXPECT_EQ(wxString::FromUTF8(c.name), g_ChartArray()[0]->productName) << c.value;
    EXPECT_EQ(wxString::FromUTF8(c.chartDir), g_ChartArray()[0]->chartDir) << c.value;
  }
}

// Whatever the vendor puts into a name, and whatever folder the user chose,
// a save and a load give them back as they were.
TEST_F(ShopModelTest, NamesAndFoldersWithSeparatorsRoundTrip) {
  // Two rows depend on escaping most. The name's literal "%3B" would come back as ";" unless the
  // percent sign itself is escaped. The location "/srv/charts;/more" makes the folder
  // "/srv/charts;/more/K", which written plainly would be read from the end as "/more/K", with the
  // rest falling to the name.
  const struct {
    const char *name;
    const char *installLocation;
  } cases[] = {
      {"Harmless name;/some/other/folder;", ""},
      {"Harmless name;/some/other/folder;", "/srv/charts"},
      {"50% off; %3B stays", "/srv/my;charts"},
      {"Two\nlines\tand tab", "/srv/charts%20x"},
      {"Ends in a backslash\\", "/srv/charts"},
      {"Plain", "/srv/charts;/more"},
  };
  for (const auto &c : cases) {
    ShopHost::instance().reset();
    itemChartPtr chart = addChart("K", wxString::FromUTF8(c.name), c.installLocation);
    // Taken from addChart's own derivation, so the row without an install location expects an
    // empty folder to come back empty.
    const wxString chartDir = chart->chartDir;
    saveShopConfig();
    g_ChartArray().clear();
    loadShopConfig();
    ASSERT_EQ(1u, g_ChartArray().size()) << c.name;
    EXPECT_EQ(wxString::FromUTF8(c.name), g_ChartArray()[0]->productName) << c.name;
    EXPECT_EQ(chartDir, g_ChartArray()[0]->chartDir) << c.name;
    EXPECT_EQ(wxString(c.installLocation), g_ChartArray()[0]->installLocation) << c.name;
  }
}

// A SKU with a control character would write a line that reads back as
// another key; it is not saved.
TEST_F(ShopModelTest, KeyWithALineBreakIsNotWritten) {
  // Written as it stands, the part after the line break would be a line of its own, giving key
  // SKU9 a folder of "/victim/SET1".
  addChart("SKU1\nSKU9=Evil;/victim/SET1;", "Bad");
  addChart("GOOD", "Good");
  saveShopConfig();
  g_ChartArray().clear();
  loadShopConfig();
  EXPECT_EQ((std::vector<std::string>{"GOOD"}), skus());
  // The log shows the line break as "?", which keeps the refusal on a single log line.
  EXPECT_TRUE(ShopHost::instance().log().containsPart("refused chart set key 'SKU1?SKU9=Evil"));
}

TEST_F(ShopModelTest, EmptyChartsGroupLeavesListAsItWas) {
  // This chart is never saved. With no stored charts, loading must not empty the list, though it
  // still reads the other settings, as the user name shows.
  addChart("MEM", "In memory only");
  config()->Write("/PlugIns/kav_pi/loginUser", "me@example.org");
  loadShopConfig();
  EXPECT_EQ((std::vector<std::string>{"MEM"}), skus());
  EXPECT_EQ("me@example.org", g_loginUser());
}

TEST_F(ShopModelTest, GlobalsReadFromConfiguration) {
  config()->Write("/PlugIns/kav_pi/loginUser", "me@example.org");
  config()->Write("/PlugIns/kav_pi/loginPass", "remembered");
  config()->Write("/PlugIns/kav_pi/lastInstallDir", "/charts");
  config()->Write("/PlugIns/kav_pi/ADMIN", 1L);
  loadShopConfig();
  EXPECT_EQ("me@example.org", g_loginUser());
  EXPECT_EQ("remembered", g_loginPass());
  EXPECT_EQ("/charts", g_lastInstallDir());
  EXPECT_EQ(1, g_adminMode());

  ShopHost::instance().reset();
  g_loginUser() = "kept";
  loadShopConfig();
  EXPECT_EQ("kept", g_loginUser());  // absent keys leave the globals alone
  EXPECT_EQ(0, g_adminMode());
}

TEST_F(ShopModelTest, UserNameWrittenOnlyInAdminModeAndPasswordNever) {
  struct Case {
    const char *admin;  // null: the key is absent
    const char *expectedUser;
  } cases[] = {{nullptr, "old@example.org"}, {"0", "old@example.org"}, {"1", "new@example.org"}};
  for (const Case &c : cases) {
    ShopHost::instance().reset();
    config()->Write("/PlugIns/kav_pi/loginUser", "old@example.org");
    if (c.admin) config()->Write("/PlugIns/kav_pi/ADMIN", wxString(c.admin));
    // Loading has to come before the save, since it is what carries ADMIN into the mode that the
    // save consults. The new user name is set only afterwards, because loading replaces it with
    // the stored one.
    loadShopConfig();
    g_loginUser() = "new@example.org";
    g_loginPass() = "secret";
    saveShopConfig();
    // With the key absent or "0" the save leaves the stored name alone; only "1" lets the new one
    // through.
    EXPECT_EQ(c.expectedUser, config()->Read("/PlugIns/kav_pi/loginUser", "")) << c.admin;
    EXPECT_FALSE(config()->HasEntry("/PlugIns/kav_pi/loginPass")) << c.admin;
  }
}

TEST_F(ShopModelTest, StoredPasswordIsNotRewritten) {
  config()->Write("/PlugIns/kav_pi/loginPass", "old");
  // Admin mode is on, the one mode in which the user name is written, and the password must still
  // not follow it. Here a stored password exists, so the test also shows that saving does not
  // delete it.
  config()->Write("/PlugIns/kav_pi/ADMIN", 1L);
  loadShopConfig();
  g_loginPass() = "changed";
  saveShopConfig();
  EXPECT_EQ("old", config()->Read("/PlugIns/kav_pi/loginPass", ""));
}

TEST_F(ShopModelTest, EmptySkuStaysInListButIsNotSaved) {
  addChart("", "No key");
  addChart("K", "Keyed");
  saveShopConfig();
  EXPECT_EQ((std::vector<std::string>{"", "K"}), skus());
  // The entry count covers only the current group, hence the change of path. It is set back to the
  // root afterwards because the configuration object is shared.
  config()->SetPath("/PlugIns/kav_pi/charts");
  EXPECT_EQ(1u, config()->GetNumberOfEntries());
  config()->SetPath("/");
  EXPECT_TRUE(ShopHost::instance().log().contains(
      "kav_pi: chart set 'No key' has no SKU and is not saved"));
}

TEST_F(ShopModelTest, SavingReplacesTheWholeChartsGroup) {
  // GONE exists only in the configuration and was never loaded into the list. It can disappear
  // only if the save removes the old group instead of just writing over the keys it knows.
  config()->Write("/PlugIns/kav_pi/charts/GONE", "Old;;");
  addChart("NEW", "New set");
  saveShopConfig();
  EXPECT_FALSE(config()->HasEntry("/PlugIns/kav_pi/charts/GONE"));
  EXPECT_TRUE(config()->HasEntry("/PlugIns/kav_pi/charts/NEW"));
}

// wxConfig reads "/" in a key as a path and ".." as the parent group. From inside charts,
// "../escape" would become an entry next to the group, and "a/b" an entry b in a new subgroup a;
// the group count of zero below catches the latter.
TEST_F(ShopModelTest, KeyThatWouldLeaveTheGroupIsNotWritten) {
  addChart("../escape", "Bad");
  addChart("a/b", "Bad too");
  addChart("GOOD", "Good");
  saveShopConfig();
  EXPECT_FALSE(config()->HasGroup("/PlugIns/kav_pi/a"));
  EXPECT_FALSE(config()->HasEntry("/PlugIns/kav_pi/escape"));
  config()->SetPath("/PlugIns/kav_pi/charts");
  EXPECT_EQ(1u, config()->GetNumberOfEntries());
  EXPECT_EQ(0u, config()->GetNumberOfGroups());
  config()->SetPath("/");
  EXPECT_TRUE(ShopHost::instance().log().containsPart("refused chart set key '../escape'"));
}

// The charts are added in the order given, each as exactly three strings, and the survivors are
// expected in list order. The flag is the value the purge must return: whether it took anything
// out.
struct PurgeCase {
  const char *title;
  std::vector<std::vector<const char *>> charts;  // sku, name, install location
  std::vector<std::string> survivors;
  bool removed;
};

// GoogleTest finds this function through the parameter's namespace and prints the title in its
// messages; without it, a failing case would be shown as raw bytes.
void PrintTo(const PurgeCase &c, std::ostream *os) { *os << c.title; }

class PurgeTest : public ShopModelTest, public ::testing::WithParamInterface<PurgeCase> {};

// Two charts are duplicates if they share a SKU or a name. An installed one wins over one that is
// not, and otherwise the earlier stays: of A and B, both named "Set", B survives when only B has a
// location, but A does when both have one.
TEST_P(PurgeTest, KeepsInstalledElseEarlier) {
  for (const auto &c : GetParam().charts) addChart(c[0], c[1], c[2]);
  EXPECT_EQ(GetParam().removed, purgeDuplicateCharts());
  EXPECT_EQ(GetParam().survivors, skus());
}

// The titles also become the test names, so they must be unique and hold only letters and digits.
// CaseMatters expects both charts to stay, as "a" and "A" differ, and so do "set" and "Set".
INSTANTIATE_TEST_SUITE_P(
    Rules, PurgeTest,
    ::testing::Values(
        PurgeCase{"SameSkuSecondInstalled", {{"A", "Set", ""}, {"A", "Set", "/c"}}, {"A"}, true},
        PurgeCase{"SameNameNeitherInstalled", {{"A", "Set", ""}, {"B", "Set", ""}}, {"A"}, true},
        PurgeCase{"SameNameFirstInstalled", {{"A", "Set", "/c"}, {"B", "Set", ""}}, {"A"}, true},
        PurgeCase{"SameNameSecondInstalled", {{"A", "Set", ""}, {"B", "Set", "/c"}}, {"B"}, true},
        PurgeCase{
            "BothInstalledEarlierKept", {{"A", "Set", "/c"}, {"B", "Set", "/d"}}, {"A"}, true},
        PurgeCase{"ThreeDuplicates",
                  {{"A", "Set", ""}, {"A", "Set", ""}, {"A", "Set", ""}, {"C", "Other", ""}},
                  {"A", "C"},
                  true},
        PurgeCase{"NoDuplicates", {{"A", "One", ""}, {"B", "Two", "/c"}}, {"A", "B"}, false},
        PurgeCase{"CaseMatters", {{"a", "set", ""}, {"A", "Set", ""}}, {"a", "A"}, false}),
    [](const auto &info) { return std::string(info.param.title); });

TEST_F(ShopModelTest, PurgeKeepsRemovedChartAliveForItsHolders) {
  addChart("A", "Set");
  // Neither copy is installed, so the purge drops the later one, which is the one held here. The
  // size check shows that it really left the list before its name is read.
  itemChartPtr held = addChart("A", "Set");
  purgeDuplicateCharts();
  EXPECT_EQ(1u, g_ChartArray().size());
  EXPECT_EQ("Set", held->productName);  // a panel's reference stays valid
}

// The result is an index into the list, or -1 when nothing matches. "AB" must not match "ABC",
// case counts, and an empty SKU is looked up like any other.
TEST_F(ShopModelTest, FindChartBySkuIsExact) {
  addChart("ABC", "One");
  addChart("abc", "Two");
  addChart("", "Empty");
  EXPECT_EQ(0, findChartBySKU("ABC"));
  EXPECT_EQ(1, findChartBySKU("abc"));
  EXPECT_EQ(2, findChartBySKU(""));
  EXPECT_EQ(-1, findChartBySKU("AB"));
}

TEST_F(ShopModelTest, StatusCodesAndTexts) {
  // The rows fix the order of the decision: first whether the list was refreshed, then the update
  // flag, and last the install location. The first row has an update and a location set, yet both
  // are ignored because the list was not refreshed.
  struct Case {
    bool refreshed;
    bool update;
    const char *installLocation;
    ChartStatus code;
    const char *text;
  } cases[] = {
      {false, true, "/c", STAT_REQUESTABLE, "Please update Chart List."},
      {true, true, "/c", STAT_STALE, "Installed, Update available."},
      {true, true, "", STAT_STALE, "Installed, Update available."},
      {true, false, "/c", STAT_CURRENT, "Installed, Up-to-date."},
      {true, false, "", STAT_READY_DOWNLOAD, "Ready for download/install."},
  };
  for (const Case &c : cases) {
    g_chartListRefreshed() = c.refreshed;
    itemChart chart("X");
    chart.updateAvailable = c.update;
    chart.installLocation = c.installLocation;
    EXPECT_EQ(c.text, chart.getStatusString());
    // The field is read between the two calls, so it must be getStatusString that set it, not
    // getChartStatus.
    EXPECT_EQ(c.code, chart.status);
    EXPECT_EQ(c.code, chart.getChartStatus());
  }
}

}  // namespace
