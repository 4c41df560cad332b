// Reading chart-set index files, downloading them through the host, and the
// update check that compares a fresh index with the stored one.
#include <gtest/gtest.h>

#include <functional>

#include "index_file.h"
#include "shop_host_env.h"
#include "shop_paths.h"
#include "update_check.h"
#include "vendor_service_suite.h"

namespace {

using kavtest::ShopHost;
namespace fs = std::filesystem;

// Builds small chart-set indexes from title, edition and archive records, runs the reader, the
// downloader and the update check on them, and compares the results as the same plain records. The
// reader tests write bytes to a file in the host's data folder and read it back. The update tests
// put a stored index into an install folder and a published one on the loopback service, register
// the set in g_ChartArray, run doUpdateCheck and inspect the flags and lists it leaves on the
// chart. Both fixtures reset the shared ShopHost first, and the update fixture must then restore
// the settings that a check depends on.
struct Entry {
  std::string title, edition, archive;
};

// The values go in unescaped, so an entry must not contain characters such as & or <. An empty
// edition becomes an empty element, which the reader turns into "01".
std::string chartElement(const Entry &e) {
  return "<chart><title>" + e.title + "</title><raster_edition>" + e.edition +
         "</raster_edition><x_quorel_bzb_name>" + e.archive + "</x_quorel_bzb_name></chart>";
}

// An empty list still gives well-formed XML, just without any chart element.
std::string indexXml(const std::vector<Entry> &entries) {
  std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<charts>";
  for (const Entry &e : entries) body += chartElement(e);
  return body + "</charts>";
}

// Each std::string copies the bytes while the temporary utf8_str() buffer is still alive. The
// matched flag is not carried over, so comparisons cover three fields only.
std::vector<Entry> entriesOf(const ArrayOfChartMetaInfo &list) {
  std::vector<Entry> out;
  for (const auto &e : list)
    out.push_back({std::string(e->chartTitle.utf8_str()), std::string(e->rasterEdition.utf8_str()),
                   std::string(e->archiveName.utf8_str())});
  return out;
}

bool operator==(const Entry &a, const Entry &b) {
  return a.title == b.title && a.edition == b.edition && a.archive == b.archive;
}
// GoogleTest finds this through the argument's namespace and prints a mismatch as
// title/edition/archive instead of raw bytes.
void PrintTo(const Entry &e, std::ostream *os) {
  *os << e.title << "/" << e.edition << "/" << e.archive;
}

// The chart file an archive carries: its stem with ".BAP".
std::string chartFile(const Entry &e) { return fs::path(e.archive).stem().string() + ".BAP"; }

// Keeps the list's order, so the expectations below check the sequence of archives as well as
// their names.
std::vector<std::string> strings(const wxArrayString &list) {
  std::vector<std::string> out;
  for (const wxString &s : list) out.push_back(std::string(s.utf8_str()));
  return out;
}

class IndexFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ShopHost::instance().reset(); }
  // Each call overwrites the same file, so a test may read several inputs in turn but only the
  // last one remains on disk.
  fs::path write(const std::string &bytes) {
    const fs::path path = ShopHost::instance().dataDir() / "case-index.xml";
    kavtest::writeFile(path, bytes);
    return path;
  }
  std::vector<Entry> read(const std::string &bytes) {
    return entriesOf(readIndexFile(write(bytes).string()));
  }
};

// Only chart elements count: the siblings other and notchart are passed over, and so is the
// unknown child extra inside a chart.
TEST_F(IndexFileTest, ReadsChartEntriesInOrder) {
  EXPECT_EQ((std::vector<Entry>{{"Harbour", "3", "A1.zip"}, {"Approach", "12", "A2.zip"}}),
            read("<root><other/><chart><title>Harbour</title><raster_edition>3</raster_edition>"
                 "<x_quorel_bzb_name>A1.zip</x_quorel_bzb_name><extra>x</extra></chart>"
                 "<notchart><title>No</title></notchart>" +
                 chartElement({"Approach", "12", "A2.zip"}) + "</root>"));
}

// An absent element and an empty one read alike: title and archive become empty, the edition
// becomes "01". Even a bare chart element yields an entry, so three elements give three entries.
TEST_F(IndexFileTest, MissingAndEmptyElements) {
  EXPECT_EQ((std::vector<Entry>{{"", "01", ""}, {"T", "01", "a.zip"}, {"", "01", ""}}),
            read("<r><chart/><chart><title>T</title><raster_edition/>"
                 "<x_quorel_bzb_name>a.zip</x_quorel_bzb_name></chart>"
                 "<chart><title></title><raster_edition></raster_edition></chart></r>"));
}

TEST_F(IndexFileTest, LaterDuplicateElementCountsAndUtf8Decoded) {
  // The literal is split after \xB8 because a hex escape swallows every hex digit that follows,
  // and the b and e of the next letters would be taken as part of it.
  const auto entries = readIndexFile(
      write("<r><chart><title>First</title><title>K\xC3\xB8"
            "benhavn</title>"
            "<raster_edition>1</raster_edition><raster_edition>2</raster_edition></chart></r>")
          .string());
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(wxString::FromUTF8("K\xC3\xB8"
                               "benhavn"),
            entries[0]->chartTitle);
  EXPECT_EQ("2", entries[0]->rasterEdition);
  EXPECT_FALSE(entries[0]->matched);
}

// Every kind of bad input ends in an empty list rather than an error. In the unclosed case the
// mismatched tag costs the whole document, not just that chart.
TEST_F(IndexFileTest, UnreadableFilesGiveNoEntries) {
  EXPECT_TRUE(read("").empty());
  EXPECT_TRUE(read("this is not XML").empty());
  EXPECT_TRUE(read("<r><chart><title>unclosed</chart>").empty());
  EXPECT_TRUE(readIndexFile((ShopHost::instance().dataDir() / "absent.xml").string()).empty());
  EXPECT_TRUE(readIndexFile(ShopHost::instance().dataDir().string()).empty());  // a directory
}

// Index files of ten million bytes and more are refused.
TEST_F(IndexFileTest, SizeLimit) {
  const std::string head = "<r>" + chartElement({"T", "1", "a.zip"});
  const std::string tail = "</r>";
  // The filler sits in an XML comment so that the document stays valid with its one entry. The 7
  // is the length of the comment's two delimiters, 4 + 3. With a head of 112 bytes and a tail of
  // 4, a size of 9999999 takes 9999876 filler bytes. The size must be at least 123, or the
  // unsigned subtraction wraps.
  const auto padded = [&](size_t size) {
    return head + "<!--" + std::string(size - head.size() - tail.size() - 7, 'x') + "-->" + tail;
  };
  EXPECT_EQ(1u, read(padded(9999999)).size());
  EXPECT_TRUE(read(padded(10000000)).empty());
}

// A parent step, a subfolder and a bare ".." each drop only their own entry; the good one between
// them survives.
TEST_F(IndexFileTest, ArchiveNamesThatLeaveTheirDirectoryAreLeftOut) {
  EXPECT_EQ((std::vector<Entry>{{"Good", "1", "good.zip"}}),
            read("<r>" + chartElement({"Up", "1", "../up.zip"}) +
                 chartElement({"Good", "1", "good.zip"}) + chartElement({"Sub", "1", "sub/x.zip"}) +
                 chartElement({"Dot", "1", ".."}) + "</r>"));
  EXPECT_TRUE(ShopHost::instance().log().containsPart("refused archive name '../up.zip'"));
}

// Chart sets installed below a folder of the test, with the vendor's index
// files on the loopback service.
class UpdateCheckTest : public kavtest::VendorServiceSuite {
 protected:
  void SetUp() override {
    VendorServiceSuite::SetUp();
    ShopHost::instance().reset();
    // Must follow reset(), which deletes the whole /PlugIns group and would take this setting with
    // it.
    ShopHost::instance().config()->Write("/PlugIns/kav_pi/CABundle",
                                         wxString(s_service->caBundle()));
    // The folder is named after the running test, which keeps the installs of different tests
    // apart.
    m_install =
        s_service->scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // While this is false, doUpdateCheck checks no set at all, as the last test here shows.
    g_chartListRefreshed() = true;
  }

  // An installed chart set whose stored index holds `stored` (none when
  // null) and whose published index holds `published`.
  itemChartPtr installed(const std::string &code, const std::vector<Entry> *stored,
                         const std::vector<Entry> &published) {
    auto chart = std::make_shared<itemChart>("SKU-" + code);
    chart->chartSetCode = code;
    chart->installLocation = m_install.string();
    chart->chartDir = (m_install / code).string();
    fs::create_directories(m_install / code);
    // The SKU written here must equal the chart's own, and the folder name must equal its code. If
    // either differs, the update check skips the set.
    kavtest::writeFile(m_install / code / "chartInfo.txt", "productSKU=SKU-" + code + "\n");
    if (stored) kavtest::writeFile(m_install / code / "index.xml", indexXml(*stored));
    // Every stored entry gets its chart file, since a listed chart without a file counts as an
    // update of its own. Tests that want that case remove files afterwards.
    for (const Entry &entry : stored ? *stored : std::vector<Entry>{})
      kavtest::writeFile(m_install / code / chartFile(entry), "a chart");
    chart->baseURL = s_service->httpsBase() + "/sets/" + code + "/";
    chart->indexURL = s_service->httpsBase() + "/sets/" + code + "/index.xml";
    s_service->writeFile("sets/" + code + "/index.xml", indexXml(published));
    // The array and the caller share one object, so a test sees what the check changes through the
    // returned pointer.
    g_ChartArray().push_back(chart);
    return chart;
  }

  fs::path m_install;
};

TEST_F(UpdateCheckTest, IndexDownloadLandsInTheChartSetsTemporaryDirectory) {
  const std::vector<Entry> published = {{"A", "1", "a.zip"}};
  itemChartPtr chart = installed("SET1", nullptr, published);
  // The query must not end up in the local file name: the download is still stored as index.xml.
  chart->indexURL += "?version=2";
  wxString path;
  ASSERT_EQ(0, downloadIndexFile(*chart, path, nullptr));
  EXPECT_EQ(shopTempDir() + "SET1/index.xml", path);
  EXPECT_EQ(indexXml(published), kavtest::readFile(std::string(path.utf8_str())));
}

TEST_F(UpdateCheckTest, IndexDownloadFailures) {
  // The published index exists and is well-formed, so each failure below comes from the one field
  // its case spoils.
  itemChartPtr chart = installed("SET1", nullptr, {});
  struct Case {
    const char *title;
    std::function<void(itemChart &)> spoil;
  } cases[] = {
      {"missing on server",
       [](itemChart &c) { c.indexURL = wxString(s_service->httpsBase() + "/none/index.xml"); }},
      {"no file name",
       [](itemChart &c) { c.indexURL = wxString(s_service->httpsBase() + "/sets/"); }},
      {"dot-dot name",
       [](itemChart &c) { c.indexURL = wxString(s_service->httpsBase() + "/sets/.."); }},
      {"code with separator", [](itemChart &c) { c.chartSetCode = "../SET1"; }},
  };
  for (const Case &c : cases) {
    // Each case starts from a new copy, so one case's spoiled field cannot affect the next.
    itemChart copy(chart->productSKU);
    copy.indexURL = chart->indexURL;
    copy.chartSetCode = chart->chartSetCode;
    c.spoil(copy);
    wxString path;
    EXPECT_NE(0, downloadIndexFile(copy, path, nullptr)) << c.title;
    EXPECT_TRUE(path.empty()) << c.title;
  }
  // This is where the code "../SET1" would lead from the temporary folder: tmp/../SET1 is SET1
  // directly in the data folder.
  EXPECT_FALSE(fs::exists(ShopHost::instance().dataDir() / "SET1"));
}

// The host's download of an https index follows no redirect to plain http,
// as the account request does not.
TEST_F(UpdateCheckTest, IndexDownloadRefusesARedirectFromHttpsToHttp) {
  itemChartPtr chart = installed("SET1", nullptr, {{"A", "1", "a.zip"}});
  // Redirected once: the plain address would serve the index.
  s_service->setModes(
      R"([{"mode": "redirect_http", "path": "/sets/SET1/index.xml", "count": 1}])");
  wxString path;
  EXPECT_NE(0, downloadIndexFile(*chart, path, nullptr));
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(fs::exists(ShopHost::instance().dataDir() / "tmp" / "SET1" / "index.xml"));
  // The service records for each request whether it came over https. Looking through all of them
  // shows that the redirect's plain target was not even contacted, beyond its answer being
  // dropped.
  for (const std::string &request : s_service->requests())
    EXPECT_EQ(std::string::npos, request.find("\"secure\": false")) << request;
}

TEST_F(UpdateCheckTest, FindsNewChangedAndRemovedCharts) {
  const std::vector<Entry> stored = {{"Same", "2", "same.zip"},
                                     {"Changed", "1", "changed.zip"},
                                     {"Gone", "1", "gone.zip"},
                                     {"Renamed", "1", "old-name.zip"},
                                     {"Default", "01", "default.zip"}};
  // Same is untouched. Changed goes from 1 to 2, so it is fetched but not listed for removal.
  // Renamed keeps title and edition, yet its new archive name makes it one chart to remove and one
  // to fetch. Default is equal on both sides, because the empty edition reads as "01".
  const std::vector<Entry> published = {{"Same", "2", "same.zip"},
                                        {"Changed", "2", "changed.zip"},
                                        {"Fresh", "1", "fresh.zip"},
                                        {"Renamed", "1", "new-name.zip"},
                                        {"Default", "", "default.zip"}};
  itemChartPtr chart = installed("SET1", &stored, published);
  // Zero means that the check itself went through, not that nothing is new; updates are reported
  // through the chart.
  EXPECT_EQ(0, doUpdateCheck(nullptr));
  EXPECT_TRUE(chart->updateAvailable);
  EXPECT_EQ((std::vector<std::string>{"changed.zip", "fresh.zip", "new-name.zip"}),
            strings(chart->archivesToFetch));
  EXPECT_EQ((std::vector<std::string>{"gone.zip", "old-name.zip"}), strings(chart->chartsToRemove));
  EXPECT_EQ(shopTempDir() + "SET1/index.xml", chart->localIndexFile);
  EXPECT_EQ(5u, chart->indexEntries.size());
  EXPECT_EQ(STAT_STALE, chart->getChartStatus());
}

// A chart that both indexes list in the same edition, but whose file is gone
// from the chart folder, is fetched again; one kept as ".BSB" is there.
TEST_F(UpdateCheckTest, ChartFileMissingFromTheFolderIsAnUpdate) {
  const std::vector<Entry> same = {{"A", "1", "a.zip"}, {"B", "1", "b%28x%29.zip"},
                                   {"C", "1", "c.zip"}, {"D", "1", "d.zip"}};
  itemChartPtr chart = installed("SET1", &same, same);
  fs::remove(m_install / "SET1" / "a.BAP");
  // The archive name is percent-encoded, and %28 and %29 stand for the parentheses. A chart file
  // under the decoded name b(x).BAP is accepted in place of the encoded one, so b is not fetched
  // again.
  fs::remove(m_install / "SET1" / "b%28x%29.BAP");
  kavtest::writeFile(m_install / "SET1" / "b(x).BAP", "a chart");
  fs::remove(m_install / "SET1" / "c.BAP");
  kavtest::writeFile(m_install / "SET1" / "c.BSB", "a chart");
  EXPECT_EQ(0, doUpdateCheck(nullptr));
  EXPECT_TRUE(chart->updateAvailable);
  EXPECT_EQ((std::vector<std::string>{"a.zip"}), strings(chart->archivesToFetch));
  // Both indexes list all four charts, so a missing file leads to a fetch and never to a removal.
  EXPECT_TRUE(chart->chartsToRemove.IsEmpty());
}

// Only the folder this set's install made is compared and later updated.
TEST_F(UpdateCheckTest, AFolderNotMadeByTheSetsInstallIsNotChecked) {
  const std::vector<Entry> stored = {{"A", "1", "a.zip"}};
  const std::vector<Entry> published = {{"A", "2", "a.zip"}};
  const struct {
    const char *title;
    std::function<void(itemChart &)> spoil;
  } cases[] = {
      {"chartInfo.txt of another set",
       [](itemChart &c) {
         kavtest::writeFile(std::string((c.chartDir + "/chartInfo.txt").utf8_str()),
                            "productSKU=OTHER\n");
       }},
      {"no chartInfo.txt",
       [](itemChart &c) { fs::remove(std::string((c.chartDir + "/chartInfo.txt").utf8_str())); }},
      {"folder named after another code", [](itemChart &c) { c.chartSetCode = "SET9"; }},
  };
  for (const auto &c : cases) {
    // Drops the previous case's set so that only the new one is checked. installed() then writes
    // chartInfo.txt afresh, undoing what the last case did to it.
    g_ChartArray().clear();
    itemChartPtr chart = installed("SET1", &stored, published);
    c.spoil(*chart);
    // A skipped folder is not a failure: the result stays 0 and only the log tells of it.
    EXPECT_EQ(0, doUpdateCheck(nullptr)) << c.title;
    EXPECT_FALSE(chart->updateAvailable) << c.title;
    EXPECT_TRUE(chart->localIndexFile.empty()) << c.title;
  }
  EXPECT_TRUE(ShopHost::instance().log().containsPart("is not the chart folder installed for"));
}

TEST_F(UpdateCheckTest, UnchangedIndexClearsEarlierUpdate) {
  const std::vector<Entry> same = {{"A", "1", "a.zip"}, {"B", "", "b.zip"}};
  itemChartPtr chart = installed("SET1", &same, same);
  // A leftover of an earlier check. The new check has to empty the list, not add to it, or this
  // archive would still be fetched.
  chart->archivesToFetch.Add("stale.zip");
  EXPECT_EQ(0, doUpdateCheck(nullptr));
  EXPECT_FALSE(chart->updateAvailable);
  EXPECT_TRUE(chart->archivesToFetch.IsEmpty());
  EXPECT_TRUE(chart->chartsToRemove.IsEmpty());
}

// Without a stored index there is nothing to compare with, so even edition 9 is no update. The
// downloaded entries are kept on the chart all the same.
TEST_F(UpdateCheckTest, MissingStoredIndexMeansNoUpdate) {
  itemChartPtr chart = installed("SET1", nullptr, {{"A", "9", "a.zip"}});
  EXPECT_EQ(0, doUpdateCheck(nullptr));
  EXPECT_FALSE(chart->updateAvailable);
  EXPECT_EQ(1u, chart->indexEntries.size());
}

TEST_F(UpdateCheckTest, EmptyNewIndexLeavesUpdateFlagAsItWas) {
  const std::vector<Entry> stored = {{"A", "1", "a.zip"}};
  itemChartPtr chart = installed("SET1", &stored, {});
  // Replaces the valid, empty index that installed() has just published. Having no entries must
  // not be read as every chart having been withdrawn, which would put a.zip on the removal list.
  s_service->writeFile("sets/SET1/index.xml", "not xml");
  chart->updateAvailable = false;
  EXPECT_EQ(0, doUpdateCheck(nullptr));
  EXPECT_FALSE(chart->updateAvailable);
  EXPECT_TRUE(chart->chartsToRemove.IsEmpty());
}

// An index that is refused, or whose download failed, leaves no file in the
// temporary area: an oversized one would otherwise stay there at full size.
TEST_F(UpdateCheckTest, ARefusedIndexIsRemovedFromTheTemporaryArea) {
  const std::vector<Entry> stored = {{"A", "1", "a.zip"}};
  std::string oversized = indexXml({{"A", "2", "a.zip"}});
  // The spaces go in before the closing tag, so the document stays well-formed and offers a real
  // update from 1 to 2. Its size alone is then the reason for refusing it.
  oversized.insert(oversized.size() - std::string("</charts>").size(),
                   std::string(10000000, ' '));
  const struct {
    const char *title;
    std::string published;
    const char *mode;
  } cases[] = {{"10,000,000 bytes and more", oversized, nullptr},
               {"not XML", "this is not an index", nullptr},
               {"empty", "", nullptr},
               {"cut mid-transfer", indexXml({{"A", "2", "a.zip"}}), "cut"}};
  for (const auto &c : cases) {
    g_ChartArray().clear();
    itemChartPtr chart = installed("SET1", &stored, {});
    s_service->writeFile("sets/SET1/index.xml", c.published);
    // The mode list is set for every case, and "[]" leaves the service answering normally. Only
    // the last case has its transfer cut, with an index that would otherwise be a valid update.
    s_service->setModes(c.mode ? std::string(R"([{"mode": ")") + c.mode + R"(", "path": "/sets/"}])"
                               : "[]");
    doUpdateCheck(nullptr);
    EXPECT_FALSE(chart->updateAvailable) << c.title;
    EXPECT_TRUE(chart->localIndexFile.empty()) << c.title;
    EXPECT_FALSE(fs::exists(ShopHost::instance().dataDir() / "tmp" / "SET1" / "index.xml"))
        << c.title;
  }
}

TEST_F(UpdateCheckTest, FailingIndexDownloadDoesNotStopTheOthers) {
  const std::vector<Entry> stored = {{"A", "1", "a.zip"}};
  const std::vector<Entry> published = {{"A", "2", "a.zip"}};
  itemChartPtr broken = installed("SET1", &stored, published);
  itemChartPtr fine = installed("SET2", &stored, published);
  // Only SET1's folder answers 404. That set comes first in the array, so a check that gave up at
  // the first failure would leave SET2 without its update. The failure still shows in the non-zero
  // result.
  s_service->setMode("404", "/sets/SET1/");
  EXPECT_NE(0, doUpdateCheck(nullptr));
  EXPECT_FALSE(broken->updateAvailable);
  EXPECT_TRUE(broken->indexEntries.empty());
  EXPECT_TRUE(broken->localIndexFile.empty());
  EXPECT_TRUE(fine->updateAvailable);
  EXPECT_EQ((std::vector<std::string>{"a.zip"}), strings(fine->archivesToFetch));
}

TEST_F(UpdateCheckTest, OnlyInstalledUpToDateChartSetsAreChecked) {
  const std::vector<Entry> stored = {{"A", "1", "a.zip"}};
  const std::vector<Entry> published = {{"A", "2", "a.zip"}};
  itemChartPtr notInstalled = installed("SET1", &stored, published);
  // Each of the three sets lacks exactly one thing: install location, chart folder or index
  // address. Their indexes differ, 1 against 2, so any set that was checked by mistake would show
  // an update.
  notInstalled->installLocation.clear();
  itemChartPtr noDir = installed("SET2", &stored, published);
  noDir->chartDir.clear();
  itemChartPtr noIndex = installed("SET3", &stored, published);
  noIndex->indexURL.clear();
  EXPECT_EQ(0, doUpdateCheck(nullptr));
  for (const auto &chart : {notInstalled, noDir, noIndex}) {
    EXPECT_FALSE(chart->updateAvailable) << chart->chartSetCode;
    EXPECT_TRUE(chart->localIndexFile.empty()) << chart->chartSetCode;
  }

  g_chartListRefreshed() = false;  // status 9: nothing is checked
  // This set has everything a check needs and a newer edition published, so only the cleared flag
  // can keep it from being updated.
  itemChartPtr refreshedLater = installed("SET4", &stored, published);
  EXPECT_EQ(0, doUpdateCheck(nullptr));
  EXPECT_FALSE(refreshedLater->updateAvailable);
}

}  // namespace
