// Files the install writes where another user may have put a link: created
// afresh and renamed into place, so a link there is replaced, never written
// through, and the modes are the ones asked for whatever the umask.
#include "private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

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

// Parts of a host killed while it wrote them go at the next sweep of their
// folder; those of a running host, the finished files, a folder and the
// target of a link stay. Earlier versions named parts without a process id.
TEST_F(PrivateFileTest, ASweepRemovesOnlyPartsThatNoRunningHostOwns) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = "F.kav-part-" + std::to_string(gone) + "-";
  const std::string running = "F.kav-part-" + std::to_string(getppid()) + "-";
  const fs::path victim = m_root / "victim.txt";
  std::ofstream(victim) << "private";
  for (const std::string &name :
       {dead + "Ab12Cd.BZB", dead + "Xy98Zw.txt", running + "Ef34Gh.BZB",
        std::string("index-Qw12Er.xml"), std::string("chartInfo-Ab12Cd.txt"),
        std::string("index.xml"), std::string("index-Qw12E.xml"), std::string("A1.BAP")})
    std::ofstream(m_root / name) << "bytes";
  fs::create_symlink(victim, m_root / (dead + "Lk56Mn.xml"));
  fs::create_directories(m_root / (dead + "Dr78Op"));
  sweepLeftParts(m_root.string(), {"chartInfo-XXXXXX.txt", "index-XXXXXX.xml"});
  std::set<std::string> left;
  for (const auto &e : fs::directory_iterator(m_root)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{running + "Ef34Gh.BZB", "index.xml", "index-Qw12E.xml",
                                         "A1.BAP", "victim.txt", dead + "Dr78Op"}));
  EXPECT_EQ(kavtest::readFile(victim), "private");
}

// A chart folder that is a link (planted in a shared folder) is not used,
// nor is its target touched.
TEST_F(PrivateFileTest, AChartFolderThatIsALinkIsRefused) {
  fs::create_directories(m_root / "own");
  fs::create_directory_symlink(m_root / "own", m_root / "SET1");
  EXPECT_FALSE(makeChartFolder((m_root / "SET1").string()));
  EXPECT_FALSE(makeChartFolder((m_root / "SET1").string() + "/"));
  EXPECT_EQ(modeOf(m_root / "SET1"), S_IFLNK | 0777);
  EXPECT_TRUE(fs::is_empty(m_root / "own"));
}

}  // namespace
