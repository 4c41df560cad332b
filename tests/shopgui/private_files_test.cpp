// Files the install writes where another user may have put a link: created
// afresh and renamed into place, so a link there is replaced, never written
// through, and the modes are the ones asked for whatever the umask.
#include "private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "file_text.h"

namespace fs = std::filesystem;

namespace {

class PrivateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kav-private-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_root = tmpl;
    m_umask = umask(0);
  }
  void TearDown() override {
    umask(m_umask);
    fs::remove_all(m_root);
  }
  static mode_t modeOf(const fs::path &path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
  }
  fs::path m_root;
  mode_t m_umask = 022;
};

TEST_F(PrivateFileTest, ALinkAtTheNameIsReplacedAndItsTargetKept) {
  const fs::path victim = m_root / "victim.txt", target = m_root / "A1.BZB";
  std::ofstream(victim) << "private";
  fs::create_symlink(victim, target);
  ASSERT_TRUE(writePrivateFile(target.string(), "archive", 0600));
  EXPECT_EQ(kavtest::readFile(victim), "private");
  EXPECT_EQ(kavtest::readFile(target), "archive");
  EXPECT_EQ(modeOf(target), S_IFREG | 0600);
  EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 2);
}

TEST_F(PrivateFileTest, ModesAreTheOnesAskedForWhateverTheUmask) {
  ASSERT_TRUE(writePrivateFile((m_root / "chartInfo.txt").string(), "productSKU=S\n", 0644));
  EXPECT_EQ(modeOf(m_root / "chartInfo.txt"), S_IFREG | 0644);
  ASSERT_TRUE(makeChartFolder((m_root / "SET1").string()));
  EXPECT_EQ(modeOf(m_root / "SET1"), S_IFDIR | 0755);
}

TEST_F(PrivateFileTest, AFileNotCommittedLeavesNothing) {
  {
    PrivateFile file((m_root / "A1.BZB").string(), 0600);
    ASSERT_TRUE(file.IsOk());
    file.Write("half", 4);
    // While it is written it carries the archive's extension.
    ASSERT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::directory_iterator(m_root)->path().extension(), ".BZB");
  }
  EXPECT_TRUE(fs::is_empty(m_root));
}

}  // namespace
