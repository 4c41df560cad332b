// What an unpack tells its caller while it runs, and a stop asked between
// its entries: the caller hears every file in entry order, and a stop leaves
// the target folder byte for byte as it was, whichever entry it comes before.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/init.h>
#include <wx/log.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "file_text.h"
#include "zip_builder.h"
#include "zip_extract.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> treeBelow(const fs::path &root) {
  std::map<std::string, std::string> tree;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).string();
    tree[rel] = entry.is_directory() ? "<dir>" : kavtest::readFile(entry.path().string());
  }
  return tree;
}

class UnpackRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kav-unpack-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_root = tmpl;
    m_target = m_root / "SET1";
    fs::create_directories(m_target);
    std::ofstream(m_target / "OLD.BAP", std::ios::binary) << "installed before";
    m_archive = m_root / "archive.BZB";
    kavtest::ZipBuilder()
        .directory("sub/")
        .file("A.BAP", "first chart")
        .file("sub/B.BAP", "second chart")
        .file("C.BAP", "third chart")
        .write(m_archive.string());
    wxLog::SetActiveTarget(new wxLogStream(&m_log));
  }
  void TearDown() override {
    delete wxLog::SetActiveTarget(nullptr);
    fs::remove_all(m_root);
  }

  UnzipOutcome unpack(const UnpackRequest &progress, long threads = 1) {
    return unzipArchive(m_archive.string(), m_target.string(), threads, progress);
  }

  wxInitializer m_wx;
  fs::path m_root;
  fs::path m_target;
  fs::path m_archive;
  std::ostringstream m_log;
};

TEST_F(UnpackRequestTest, TheCallerHearsEachFileInEntryOrder) {
  for (long threads : {1L, 3L}) {
    SCOPED_TRACE(threads);
    fs::remove_all(m_target);
    fs::create_directories(m_target);
    std::vector<std::string> heard;
    UnpackRequest progress;
    progress.fileStarted = [&](const wxString &name, size_t position, size_t files) {
      heard.push_back(name.ToStdString() + " " + std::to_string(position) + "/" +
                      std::to_string(files));
    };
    ASSERT_EQ(unpack(progress, threads), UnzipOutcome::Installed) << m_log.str();
    // A file may be told more than once while its data is written.
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"A.BAP 0/3", "B.BAP 1/3", "C.BAP 2/3"}));
    EXPECT_EQ(kavtest::readFile((m_target / "sub" / "B.BAP").string()), "second chart");
  }
}

// Asked n times, the stop comes at the n-th question: before the first file,
// between two, or after the last before anything takes its final name.
TEST_F(UnpackRequestTest, AStopAtAnyBoundaryLeavesTheTargetAsItWas) {
  const auto before = treeBelow(m_target);
  size_t boundaries = 0;
  {
    UnpackRequest counting;
    counting.cancelled = [&] {
      ++boundaries;
      return false;
    };
    ASSERT_EQ(unpack(counting), UnzipOutcome::Installed);
    fs::remove_all(m_target);
    fs::create_directories(m_target);
    std::ofstream(m_target / "OLD.BAP", std::ios::binary) << "installed before";
  }
  ASSERT_GE(boundaries, 3u);
  for (size_t stopAt = 1; stopAt <= boundaries; ++stopAt) {
    SCOPED_TRACE(stopAt);
    size_t asked = 0;
    UnpackRequest progress;
    progress.cancelled = [&] { return ++asked == stopAt; };
    EXPECT_EQ(unpack(progress, 2), UnzipOutcome::Cancelled);
    EXPECT_EQ(asked, stopAt) << "asked again after the stop";
    EXPECT_EQ(treeBelow(m_target), before);
  }
}

// Only what the unpack made where nothing was: a second unpack over the
// first replaces its files and places nothing.
TEST_F(UnpackRequestTest, TheCallerHearsWhatWasPlacedWhereNothingWas) {
  std::set<std::string> placed;
  UnpackRequest request;
  request.placed = [&](const wxString &path) {
    placed.insert(fs::relative(path.ToStdString(), m_root).string());
  };
  ASSERT_EQ(unpack(request), UnzipOutcome::Installed) << m_log.str();
  EXPECT_EQ(placed, (std::set<std::string>{"SET1/A.BAP", "SET1/sub", "SET1/sub/B.BAP", "SET1/C.BAP"}));
  placed.clear();
  fs::remove_all(m_root / "NEW");
  ASSERT_EQ(unpack(request), UnzipOutcome::Installed);
  EXPECT_TRUE(placed.empty());
  const fs::path fresh = m_root / "NEW";
  ASSERT_EQ(unzipArchive(m_archive.string(), fresh.string(), 1, request), UnzipOutcome::Installed);
  EXPECT_EQ(placed.count("NEW"), 1u) << "the set folder it made";
}

// The archive unpacks to 34 bytes (the test's own three texts): a set that
// may take 33 more refuses it, one that may take 34 installs it; a reserve
// the disk cannot keep refuses it.
TEST_F(UnpackRequestTest, TheSetsBoundAndTheReserveOfFreeSpaceRefuseAnArchive) {
  const auto before = treeBelow(m_target);
  UnpackRequest request;
  request.maxBytes = 33;
  EXPECT_EQ(unpack(request), UnzipOutcome::Refused);
  EXPECT_NE(m_log.str().find("the chart set may take 33 more"), std::string::npos) << m_log.str();
  EXPECT_EQ(treeBelow(m_target), before);
  request.maxBytes = 34;
  request.reserveBytes = fs::space(m_root).available + (1ULL << 30);
  EXPECT_EQ(unpack(request), UnzipOutcome::Refused);
  EXPECT_EQ(treeBelow(m_target), before);
  request.reserveBytes = fs::space(m_root).available / 2;
  EXPECT_EQ(unpack(request), UnzipOutcome::Installed) << m_log.str();
}

}  // namespace
