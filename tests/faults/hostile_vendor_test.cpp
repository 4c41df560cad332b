// The shop against a vendor service that fails while a chart set is already
// installed: an update whose archive never arrives whole, a refresh or an
// update check that times out or fails. Each run reports what went wrong,
// retries an archive at most four times, and leaves the installed chart
// set's files and the host's configuration as they were.
#include "installed_set.h"

namespace faults {
namespace {

// A test name from a case's words, blanks and dashes dropped.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case> &info) {
  std::string name;
  for (const char *c = info.param.name; *c; ++c)
    if (isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

struct FailedUpdate {
  const char *name;
  const char *modes;  // the service's failure rules for the archive
};

const FailedUpdate kFailedUpdates[] = {
    {"archive answered with 500", R"([{"mode": "500", "path": "/sets/SET1/A1.zip"}])"},
    {"archive cut mid-transfer", R"([{"mode": "cut", "path": "/sets/SET1/A1.zip"}])"},
    {"archive a corrupt zip", R"([{"mode": "corrupt_zip", "path": "/sets/SET1/A1.zip"}])"},
    {"archive missing", R"([{"mode": "404", "path": "/sets/SET1/A1.zip"}])"},
};

void PrintTo(const FailedUpdate &c, std::ostream *os) { *os << c.name; }

class FailedUpdateTest : public InstalledSetTest,
                         public ::testing::WithParamInterface<FailedUpdate> {};

TEST_P(FailedUpdateTest, TriesFourTimesReportsAndKeepsTheInstalledSet) {
  publish(secondEdition());
  m_service.setModes(GetParam().modes);
  const kavtest::ShopRun run = runShop({"--refresh", "--select", "SKU1", "--update"});
  EXPECT_FALSE(run.archiveInStatus("Status: BZB download FAILED after retry.",
                                    (dataDir() / "kav_pi" / "tmp" / "SET1-A1").string())
                   .empty())
      << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 4u);
  EXPECT_EQ(run.count("messagebox"), 0u) << run.dump();
  // The first edition of A1 is still what the chart directory holds.
  expectInstalledSetUnchanged(run);
}

INSTANTIATE_TEST_SUITE_P(Archives, FailedUpdateTest, ::testing::ValuesIn(kFailedUpdates),
                         caseName<FailedUpdate>);

// A damaged archive the next attempt gets whole: the update completes with
// the new edition, and only A1 changed.
TEST_F(InstalledSetTest, AnUpdateWhoseArchiveArrivesWholeOnTheFourthTryCompletes) {
  publish(secondEdition());
  m_service.setModes(R"([{"mode": "corrupt_zip", "path": "/sets/SET1/A1.zip", "count": 3}])");
  const kavtest::ShopRun run = runShop({"--refresh", "--select", "SKU1", "--update"});
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 4u);
  const std::map<std::string, std::string> files = filesBelow(installDir());
  EXPECT_EQ(files.at("SET1/A2.BAP"), m_installedFiles.at("SET1/A2.BAP"));
  EXPECT_EQ(files.at("SET1/A1.BAP"), kavtest::chartBytes("A1"));
}

// An update interrupted while its archive trickles in: the user cancels, or
// closes the options. Neither touches what is installed.
struct InterruptedUpdate {
  const char *name;
  const char *flag;
  const char *messageBox;  // empty: none
};

const InterruptedUpdate kInterruptedUpdates[] = {
    {"cancelled", "--cancel-after-bytes", "Chart download cancelled."},
    {"options closed", "--close-after-bytes", ""},
};

void PrintTo(const InterruptedUpdate &c, std::ostream *os) { *os << c.name; }

class InterruptedUpdateTest : public InstalledSetTest,
                              public ::testing::WithParamInterface<InterruptedUpdate> {};

TEST_P(InterruptedUpdateTest, KeepsTheInstalledSet) {
  publish(secondEdition());
  kavtest::ZipBuilder big;
  big.file("A1.BAP", std::string(2 << 20, 'x'));
  m_service.writeFile("sets/SET1/A1.zip", big.bytes());
  m_service.setModes(
      R"([{"mode": "trickle", "path": "/sets/SET1/A1.zip", "chunk": 32768, "delay": 0.05}])");
  const kavtest::ShopRun run =
      runShop({"--refresh", "--select", "SKU1", "--update", GetParam().flag, "100000"});
  if (*GetParam().messageBox) {
    EXPECT_TRUE(run.hasMessageBox(GetParam().messageBox)) << run.dump();
  } else {
    EXPECT_EQ(run.count("messagebox"), 0u) << run.dump();
  }
  expectInstalledSetUnchanged(run);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, InterruptedUpdateTest,
                         ::testing::ValuesIn(kInterruptedUpdates), caseName<InterruptedUpdate>);

struct FailedRefresh {
  const char *name;
  const char *modes;
  const char *status;  // the status line the run must show; empty: none
  bool quiet;          // no message box: the page's status line reports it
};

// The slow cases wait past the account request's and the index's time-out,
// which the test sets short.
// A request without any HTTP reply reads as 53, the communications error.
const FailedRefresh kFailedRefreshes[] = {
    {"account service slow past its time-out",
     R"([{"mode": "slow", "path": "/GetAccount_v2.xml", "delay": 6}])",
     "Status: Communications error. { 53 }", false},
    {"account service answers 500", R"([{"mode": "500", "path": "/GetAccount_v2.xml"}])",
     "Status: Communications error. { 500 }", true},
    {"account reply cut mid-transfer", R"([{"mode": "cut", "path": "/GetAccount_v2.xml"}])", "",
     false},
    {"index slow past its time-out",
     R"([{"mode": "slow", "path": "/sets/SET1/index.xml", "delay": 6}])", "", true},
    {"index answers 500", R"([{"mode": "500", "path": "/sets/SET1/index.xml"}])", "", true},
};

void PrintTo(const FailedRefresh &c, std::ostream *os) { *os << c.name; }

class FailedRefreshTest : public InstalledSetTest,
                          public ::testing::WithParamInterface<FailedRefresh> {
 protected:
  // Long enough for the steps before the slow one, on a loaded machine too.
  std::string settings() const override { return "ServiceTimeoutSeconds=2\n"; }
};

TEST_P(FailedRefreshTest, OffersNoUpdateAndKeepsTheInstalledSet) {
  publish(secondEdition());
  m_service.setModes(GetParam().modes);
  const kavtest::ShopRun run = runShop({"--refresh", "--select", "SKU1", "--update"});
  if (*GetParam().status) {
    EXPECT_TRUE(run.hasStatus(GetParam().status)) << run.dump();
  }
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 0u);
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  if (GetParam().quiet) {
    EXPECT_EQ(run.count("messagebox"), 0u) << run.dump();
  }
  expectInstalledSetUnchanged(run);
}

INSTANTIATE_TEST_SUITE_P(Services, FailedRefreshTest, ::testing::ValuesIn(kFailedRefreshes),
                         caseName<FailedRefresh>);

}  // namespace
}  // namespace faults
