// Unpacking chart-set archives: what lands in the target directory, and that
// a hostile or damaged archive writes nothing outside it and no half file.
#include "zip_extract.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/init.h>
#include <wx/log.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "file_text.h"
#include "zip_builder.h"

namespace fs = std::filesystem;

namespace {

using kavtest::readFile;

class ExtractZipFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kav-unzip-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_root = tmpl;
    m_target = m_root / "install" / "SET1";
    fs::create_directories(m_target);
    wxLog::SetActiveTarget(new wxLogStream(&m_log));
  }
  void TearDown() override {
    delete wxLog::SetActiveTarget(nullptr);
    fs::remove_all(m_root);
  }

  bool extract(const kavtest::ZipBuilder &zip) {
    const fs::path archive = m_root / "archive.BZB";
    zip.write(archive.string());
    return ExtractZipFiles(archive.string(), m_target.string());
  }
  // Every file below the test's root except the archive itself.
  std::vector<std::string> filesWritten() const {
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(m_root)) {
      if (entry.is_directory() || entry.path().filename() == "archive.BZB") continue;
      files.push_back(fs::relative(entry.path(), m_root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  wxInitializer m_wx;
  fs::path m_root;
  fs::path m_target;
  std::ostringstream m_log;
};

TEST_F(ExtractZipFilesTest, WritesFilesAndDirectoriesBelowTheTarget) {
  kavtest::ZipBuilder zip;
  zip.file("A1.BAP", "chart one").directory("extra/").file("extra/notes.txt", "notes");
  ASSERT_TRUE(extract(zip));
  EXPECT_EQ(readFile(m_target / "A1.BAP"), "chart one");
  EXPECT_EQ(readFile(m_target / "extra" / "notes.txt"), "notes");
  EXPECT_EQ(filesWritten(),
            (std::vector<std::string>{"install/SET1/A1.BAP", "install/SET1/extra/notes.txt"}));
}

TEST_F(ExtractZipFilesTest, ArchiveWithoutFilesFails) {
  kavtest::ZipBuilder zip;
  zip.directory("empty/");
  EXPECT_FALSE(extract(zip));
}

TEST_F(ExtractZipFilesTest, MissingArchiveFailsWithItsLogLine) {
  EXPECT_FALSE(ExtractZipFiles((m_root / "none.BZB").string(), m_target.string()));
  EXPECT_NE(m_log.str().find("Can not open file '" + (m_root / "none.BZB").string() + "'."),
            std::string::npos);
}

// Each archive holds one entry that would escape the target; the archive is
// refused as a whole, so not even its harmless entry is written.
struct HostileCase {
  const char *label;
  kavtest::ZipBuilder zip;
  const char *loggedName;
};

class HostileArchiveTest : public ExtractZipFilesTest, public ::testing::WithParamInterface<int> {};

std::vector<HostileCase> hostileCases() {
  return {
      {"parent", kavtest::ZipBuilder().file("ok.BAP", "x").file("../outside.BAP", "evil"),
       "../outside.BAP"},
      {"nestedParent",
       kavtest::ZipBuilder().file("ok.BAP", "x").file("sub/../../../outside.BAP", "evil"),
       "sub/../../../outside.BAP"},
      {"absolute",
       kavtest::ZipBuilder().file("ok.BAP", "x").file("/tmp/kav-abs-outside.BAP", "evil"),
       "/tmp/kav-abs-outside.BAP"},
      {"symlink", kavtest::ZipBuilder().file("ok.BAP", "x").symlink("link.BAP", "/etc/passwd"),
       "link.BAP"},
  };
}

TEST_P(HostileArchiveTest, IsRefusedAndWritesNothing) {
  const HostileCase c = hostileCases()[GetParam()];
  SCOPED_TRACE(c.label);
  EXPECT_FALSE(extract(c.zip));
  EXPECT_TRUE(filesWritten().empty());
  EXPECT_FALSE(fs::exists("/tmp/kav-abs-outside.BAP"));
  EXPECT_NE(
      m_log.str().find("Can not create file '" + m_target.string() + "/" + c.loggedName + "'."),
      std::string::npos)
      << m_log.str();
}

INSTANTIATE_TEST_SUITE_P(Entries, HostileArchiveTest, ::testing::Range(0, 4));

TEST_F(ExtractZipFilesTest, DamagedEntryLeavesTheInstalledChartAsItWas) {
  std::ofstream(m_target / "A1.BAP") << "installed edition";
  kavtest::ZipBuilder zip;
  zip.damagedFile("A1.BAP", "new edition, damaged in transit");
  EXPECT_FALSE(extract(zip));
  EXPECT_EQ(readFile(m_target / "A1.BAP"), "installed edition");
  EXPECT_EQ(filesWritten(), std::vector<std::string>{"install/SET1/A1.BAP"});
}

TEST_F(ExtractZipFilesTest, ArchiveCutShortIsRefused) {
  const std::string whole =
      kavtest::ZipBuilder().file("A1.BAP", std::string(4000, 'a')).file("A2.BAP", "b").bytes();
  for (size_t length : {size_t(10), whole.size() / 2, whole.size() - 5}) {
    SCOPED_TRACE(length);
    std::ofstream((m_root / "archive.BZB").string(), std::ios::binary) << whole.substr(0, length);
    EXPECT_FALSE(ExtractZipFiles((m_root / "archive.BZB").string(), m_target.string()));
    EXPECT_TRUE(filesWritten().empty());
  }
}

TEST_F(ExtractZipFilesTest, FileInAMissingDirectoryGetsThatDirectory) {
  kavtest::ZipBuilder zip;
  zip.file("sub/A1.BAP", "one");
  ASSERT_TRUE(extract(zip));
  EXPECT_EQ(readFile(m_target / "sub" / "A1.BAP"), "one");
}

}  // namespace
