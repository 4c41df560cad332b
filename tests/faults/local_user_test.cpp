// Another local user against the shop: under umask 000 the plug-in's folders
// stay private and the chart folders readable, not writable, by others; a
// link that user left in the temporary area under an archive's name (the
// area as an earlier version made it, open to all) is replaced, not written
// through.
#include <sys/stat.h>

#include "installed_set.h"

namespace faults {
namespace {

mode_t modeOf(const fs::path &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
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
                  {installDir() / "SET1" / "index.xml", S_IFREG | 0644}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.path);
    EXPECT_EQ(modeOf(e.path), e.mode);
  }
}

}  // namespace
}  // namespace faults
