// Another local user against the shop: under umask 000 the plug-in's folders
// stay private and the chart folders readable, not writable, by others; a
// link that user left in the temporary area under an archive's name (the
// area as an earlier version made it, open to all) is replaced, not written
// through, and afterwards that user cannot get into the area at all.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installed_set.h"

namespace faults {
namespace {

mode_t modeOf(const fs::path &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Where the machine has a second user (and the test may become it), that
// user can neither plant a link in the temporary area nor read what is there.
void expectOtherUserLockedOut(const fs::path &tmp) {
  const passwd *other = getpwnam("nobody");
  if (geteuid() != 0 || !other) return;
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(other->pw_gid) != 0 || setuid(other->pw_uid) != 0) _exit(2);
    const bool planted = symlink("/etc/hostname", (tmp / "A2.BZB").c_str()) == 0;
    const bool listed = opendir(tmp.c_str()) != nullptr;
    _exit(planted || listed ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

using LocalUserTest = kavtest::ShopWorld;

TEST_F(LocalUserTest, FoldersArePrivateWhateverTheUmaskAndLinksAreNotFollowed) {
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  const fs::path victim = m_root / "victim.txt";
  std::ofstream(victim) << "the victim's own";
  const fs::path plugin = dataDir() / "kav_pi", tmp = plugin / "tmp";
  fs::create_directories(tmp);
  fs::permissions(plugin, fs::perms::all);
  fs::permissions(tmp, fs::perms::all);
  fs::create_symlink(victim, tmp / "A1.BZB");

  const mode_t before = umask(0);
  const kavtest::ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  umask(before);
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the victim's own");
  const struct {
    fs::path path;
    mode_t mode;
  } expected[] = {{plugin, S_IFDIR | 0700},
                  {tmp, S_IFDIR | 0700},
                  {installDir() / "SET1", S_IFDIR | 0755},
                  {installDir() / "SET1" / "A1.BAP", S_IFREG | 0644},
                  {installDir() / "SET1" / "chartInfo.txt", S_IFREG | 0644},
                  {installDir() / "SET1" / "index.xml", S_IFREG | 0644},
                  {dataDir() / "kavhost.log", S_IFREG | 0600}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.path);
    EXPECT_EQ(modeOf(e.path), e.mode);
  }
  // Up to the plug-in's own folder the way is open, as a home folder may be.
  for (const fs::path &open : {m_root, dataDir()})
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  expectOtherUserLockedOut(tmp);
}

// The set's temporary folder as an earlier version left it, open to all, with
// a link another user planted under the index's name: the folder is emptied
// as it is taken back, the host's download goes to a fresh name, and the
// file the link pointed at stays the victim's own.
TEST_F(LocalUserTest, ALinkInATemporaryFolderTakenBackIsNotFollowed) {
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  const fs::path victim = m_root / "victim.txt";
  std::ofstream(victim) << "the victim's own";
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path tmp = dataDir() / "kav_pi" / "tmp", setTmp = tmp / "SET1";
  fs::create_directories(setTmp);
  fs::permissions(setTmp, fs::perms::all);
  fs::create_symlink(victim, setTmp / "index.xml");
  fs::create_symlink(victim, setTmp / "planted");
  const kavtest::ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the victim's own");
  EXPECT_EQ(modeOf(setTmp), S_IFDIR | 0700);
  EXPECT_FALSE(fs::is_symlink(setTmp / "planted"));
}

// A set folder that another user made in a shared install folder (mode
// 1777): not used, and nothing is written into it.
TEST_F(LocalUserTest, ASetFolderOfAnotherUserIsNotUsed) {
  const passwd *other = getpwnam("nobody");
  if (geteuid() != 0 || !other) GTEST_SKIP() << "no second user to become";
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  fs::permissions(installDir(), fs::perms::all | fs::perms::sticky_bit);
  fs::create_directories(installDir() / "SET1");
  fs::permissions(installDir() / "SET1", fs::perms::all);
  ASSERT_EQ(chown((installDir() / "SET1").c_str(), other->pw_uid, other->pw_gid), 0);
  const kavtest::ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_NE(run.log.find("Can not use directory '" + (installDir() / "SET1").string() +
                         "': it is a link or not this user's."),
            std::string::npos)
      << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 1u);
  EXPECT_TRUE(fs::is_empty(installDir() / "SET1"));
}

}  // namespace
}  // namespace faults
