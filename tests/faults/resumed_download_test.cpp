// An archive download cut short resumes: the next attempt asks for the
// rest only, when the server takes byte ranges and the archive is still
// the same version; a server that changed the archive meanwhile, or offers
// no ranges, gets a whole download. Either way what installs is the
// archive as the server last had it, checked whole. What a host killed in
// the middle of a download or of the last steps left is swept by the next.
#include <sys/wait.h>
#include <unistd.h>

#include "installed_set.h"

namespace faults {
namespace {

class ResumedDownloadTest : public kavtest::ShopWorld {
 protected:
  void SetUp() override {
    ShopWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    publish(m_set);
    setAccountSets({m_set});
    m_archive = readFile(m_service.filesDir() / "sets/SET1/A1.zip");
  }
  kavtest::ShopRun install() const {
    return runShop(
        {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  }
  static std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The requests for the archive, oldest first.
  std::vector<std::string> archiveRequests() const {
    std::vector<std::string> found;
    for (const std::string &line : m_service.requests())
      if (line.find("\"path\": \"/sets/SET1/A1.zip\"") != std::string::npos) found.push_back(line);
    return found;
  }
  // The cut leaves 90 % of the archive, as the service counts it.
  std::string rangeOfTheRest() const {
    return "\"range\": \"bytes=" + std::to_string(m_archive.size() * 9 / 10) + "-\"";
  }

  const kavtest::PublishedSet m_set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}, {"A2"}}};
  std::string m_archive;
};

TEST_F(ResumedDownloadTest, ACutArchiveResumesWithARangeForTheRest) {
  m_service.setModes(
      R"([{"mode": "cut", "fraction": 0.9, "path": "/sets/SET1/A1.zip", "count": 1}])");
  const kavtest::ShopRun run = install();
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  const std::vector<std::string> requests = archiveRequests();
  ASSERT_EQ(requests.size(), 2u) << run.dump();
  EXPECT_EQ(requests[0].find("\"range\""), std::string::npos) << requests[0];
  EXPECT_NE(requests[1].find(rangeOfTheRest()), std::string::npos) << requests[1];
  EXPECT_NE(requests[1].find("\"if-range\": \"\\\""), std::string::npos) << requests[1];
  EXPECT_EQ(readFile(installDir() / "SET1" / "A1.BAP"), kavtest::chartBytes("A1"));
}

// The archive is replaced by a new edition right after the cut: the range
// request names the old version, the server sends the new one whole, and
// the new one is what installs, not the old one's start with its end.
TEST_F(ResumedDownloadTest, AnArchiveChangedBetweenTheRequestsIsFetchedWhole) {
  kavtest::ZipBuilder newEdition;
  newEdition.file("A1.BAP", kavtest::chartBytes("A1-2"));
  m_service.writeFile("sets/SET1/A1-new.zip", newEdition.bytes());
  m_service.setModes(R"([{"mode": "cut", "fraction": 0.9, "path": "/sets/SET1/A1.zip", )"
                     R"("count": 1, "replace_with": "sets/SET1/A1-new.zip"}])");
  const kavtest::ShopRun run = install();
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  const std::vector<std::string> requests = archiveRequests();
  ASSERT_EQ(requests.size(), 2u) << run.dump();
  EXPECT_NE(requests[1].find(rangeOfTheRest()), std::string::npos) << requests[1];
  EXPECT_EQ(readFile(installDir() / "SET1" / "A1.BAP"), kavtest::chartBytes("A1-2"));
}

TEST_F(ResumedDownloadTest, AServerWithoutRangesGetsAWholeDownload) {
  m_service.setModes(R"([{"mode": "cut", "fraction": 0.9, "path": "/sets/SET1/A1.zip", )"
                     R"("count": 1, "ranges": false}])");
  const kavtest::ShopRun run = install();
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  const std::vector<std::string> requests = archiveRequests();
  ASSERT_EQ(requests.size(), 2u) << run.dump();
  EXPECT_EQ(requests[1].find("\"range\""), std::string::npos) << requests[1];
  EXPECT_EQ(readFile(installDir() / "SET1" / "A1.BAP"), kavtest::chartBytes("A1"));
}

// Half archives and parts of hosts that no longer run, also as an earlier
// version named them, go with the next install; those of a running host
// and the user's own files stay.
TEST_F(ResumedDownloadTest, WhatAKilledHostLeftIsSwept) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone), running = std::to_string(getpid());
  const fs::path tmp = dataDir() / "kav_pi" / "tmp", set = installDir() / "SET1";
  fs::create_directories(tmp);
  fs::permissions(dataDir() / "kav_pi", fs::perms::owner_all);
  fs::permissions(tmp, fs::perms::owner_all);
  fs::create_directories(set);
  const std::vector<fs::path> left = {
      tmp / ("SET1-A1." + dead + ".BZB"), tmp / ("SET1-A2.kav-part-" + dead + "-Ab12Cd.BZB"),
      tmp / "A1.BZB", tmp / "A1-Qw34Er.BZB", set / "chartInfo-Ab12Cd.txt",
      set / "index-Zx56Cv.xml", set / ("chartInfo.kav-part-" + dead + "-Ty78Ui.txt")};
  const std::vector<fs::path> kept = {tmp / ("SET2-A1." + running + ".BZB"),
                                      tmp / ("SET2-A2.kav-part-" + running + "-Ab12Cd.BZB"),
                                      set / "index-notes.xml", set / "chartInfo-Ab12.txt"};
  for (const fs::path &path : left) std::ofstream(path) << std::string(1 << 20, 'h');
  for (const fs::path &path : kept) std::ofstream(path) << "kept";
  const kavtest::ShopRun run = install();
  EXPECT_TRUE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  for (const fs::path &path : left) EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path &path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace faults
