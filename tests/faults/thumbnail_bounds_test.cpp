// Thumbnails from a plain-http server that lies: bodies that trickle, are
// cut after their status line or are gigantic. The first thumbnail that
// fails ends the fetching, nothing of a failed one stays in the data folder,
// and of a long list only the panels shown ask for theirs.
#include "installed_set.h"

namespace faults {
namespace {

class ThumbnailBoundsTest : public kavtest::ShopWorld {
 protected:
  // Sets SKU0..SKUn-1 in the account, each with a thumbnail of these bytes.
  void accountWith(int sets, const std::string &thumbnail) {
    std::vector<kavtest::PublishedSet> account;
    for (int i = 0; i < sets; ++i) {
      const std::string n = std::to_string(i);
      account.emplace_back("SKU" + n, "Chart set " + n, "SET" + n,
                           std::vector<kavtest::PublishedChart>{});
      m_service.writeFile("kav/SKU" + n + ".png", thumbnail);
    }
    setAccountSets(account);
  }
  size_t thumbnailRequests() const {
    size_t n = 0;
    for (const std::string &line : m_service.requests())
      if (line.find("\"path\": \"/kav/") != std::string::npos) ++n;
    return n;
  }
  // Thumbnail files and their partial copies in the data folder.
  std::vector<std::string> thumbnailFiles() const {
    std::vector<std::string> found;
    for (const auto &e : fs::recursive_directory_iterator(dataDir()))
      if (e.path().filename().string().rfind("ChartImage-", 0) == 0)
        found.push_back(e.path().filename().string());
    return found;
  }
};

TEST_F(ThumbnailBoundsTest, TheFirstFailedThumbnailEndsTheFetchingAndLeavesNothing) {
  const struct {
    const char *title;
    std::string body;
    const char *modes;
    const char *settings;
  } cases[] = {
      {"trickling past the time-out", std::string(4096, 'x'),
       R"([{"mode": "trickle", "path": "/kav/", "chunk": 64, "delay": 0.5}])",
       "ServiceTimeoutSeconds=1\n"},
      {"cut after a 200 status", kavtest::tinyPng(200, 150, 9, 9, 9),
       R"([{"mode": "cut", "path": "/kav/"}])", ""},
      {"4 MiB bodies", std::string(4 << 20, 'x'), "[]", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    writeConfig(c.settings);
    accountWith(6, c.body);
    m_service.setModes(c.modes);
    m_service.clearRequests();
    const kavtest::ShopRun run = runShop({"--refresh", "--select", "SKU3"});
    EXPECT_EQ(run.exitCode, 0) << run.dump();
    EXPECT_TRUE(run.hasStatus("Status: Ready")) << run.dump();
    EXPECT_TRUE(run.has("{\"type\":\"action\",\"label\":\"Install Selected Chartset\"}"))
        << run.dump();
    EXPECT_EQ(thumbnailRequests(), 1u) << run.dump();
    EXPECT_TRUE(thumbnailFiles().empty()) << run.dump();
  }
}

// Thumbnails that arrive whole are drawn from their files; with thousands of
// chart sets only the few panels in view fetch theirs.
TEST_F(ThumbnailBoundsTest, OnlyThePanelsShownFetchTheirThumbnails) {
  accountWith(3000, kavtest::tinyPng(64, 48, 40, 120, 200));
  const kavtest::ShopRun run = runShop({"--refresh"});
  EXPECT_TRUE(run.hasStatus("Status: Ready")) << run.dump();
  EXPECT_FALSE(run.chartSet("SKU2999").empty()) << run.dump();
  EXPECT_GE(thumbnailRequests(), 1u) << run.dump();
  EXPECT_LE(thumbnailRequests(), 20u) << run.dump();
  EXPECT_EQ(thumbnailFiles().size(), thumbnailRequests()) << run.dump();
  EXPECT_TRUE(fs::exists(dataDir() / "kav_pi" / "ChartImage-SKU0.png")) << run.dump();
}

}  // namespace
}  // namespace faults
