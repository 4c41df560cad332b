// Archives a vendor could use to fill the user's disk: a declared length
// past the limit, a body without a length that never ends, and a small
// archive that unpacks a thousandfold. Each is refused at once, without a
// retry, and leaves nothing behind: no archive in the temporary area, no
// chart, the chart set not installed.
#include "installed_set.h"

namespace faults {
namespace {

struct RefusedArchive {
  const char *name;
  const char *modes;       // the service's rules for the archive
  const char *settings;    // lines of the plug-in's settings group
  bool bomb;               // the archive is a zip that unpacks 1000:1
  const char *loggedLine;  // with URL, ARCHIVE and TARGET for the run's values
};

const RefusedArchive kRefusedArchives[] = {
    {"declared length past the limit", R"([{"mode": "huge_length", "path": "/sets/SET1/A1.zip"}])",
     "", false, "Can not download file 'URL': it is larger than the archive limit."},
    {"body without a length past the limit",
     R"([{"mode": "endless", "path": "/sets/SET1/A1.zip", "bytes": 3145728}])",
     "ArchiveLimitMiB=1\n", false,
     "Can not download file 'URL': it is larger than the archive limit."},
    {"archive that unpacks a thousandfold", "[]", "", true,
     "Can not unpack file 'ARCHIVE': it would unpack to 104857600 bytes."},
};

void PrintTo(const RefusedArchive &c, std::ostream *os) { *os << c.name; }

class ArchiveBoundsTest : public kavtest::ShopWorld,
                          public ::testing::WithParamInterface<RefusedArchive> {
 protected:
  // 100 MiB of zeros deflated by Python's own zip writer.
  bool writeBomb(const fs::path &path) const {
    const std::string command =
        "python3 -c 'import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED, compresslevel=9) as z:\n"
        "    z.writestr(\"A1.BAP\", bytes(100 << 20))' '" +
        path.string() + "'";
    return std::system(command.c_str()) == 0;
  }
};

TEST_P(ArchiveBoundsTest, IsRefusedOnceAndLeavesNothing) {
  const RefusedArchive &c = GetParam();
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}}};
  publish(set);
  setAccountSets({set});
  if (c.bomb) {
    ASSERT_TRUE(writeBomb(m_service.filesDir() / "sets/SET1/A1.zip"));
  }
  m_service.setModes(c.modes);
  writeConfig(c.settings);
  const kavtest::ShopRun run = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  const fs::path tmp = dataDir() / "kav_pi" / "tmp";
  const std::string archive =
      run.archiveInStatus("Status: Chart archive refused.", (tmp / "SET1-A1").string());
  EXPECT_FALSE(archive.empty()) << run.dump();
  EXPECT_EQ(m_service.requestsFor("/sets/SET1/A1.zip"), 1u);
  std::string line = c.loggedLine;
  for (const auto &[token, value] :
       {std::pair<std::string, std::string>{"URL", setURL("SET1") + "A1.zip"},
        {"ARCHIVE", archive}}) {
    const size_t at = line.find(token);
    if (at != std::string::npos) line.replace(at, token.size(), value);
  }
  EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.dump();
  EXPECT_FALSE(run.hasMessageBox("Chart installation complete.")) << run.dump();
  EXPECT_NE(run.chartSet("SKU1").find("\"status\":7"), std::string::npos) << run.dump();
  for (const auto &[path, bytes] : filesBelow(tmp))
    EXPECT_NE(fs::path(path).extension(), ".BZB") << path;
  EXPECT_TRUE(filesBelow(installDir()).empty());
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveBoundsTest, ::testing::ValuesIn(kRefusedArchives),
                         [](const ::testing::TestParamInfo<RefusedArchive> &info) {
                           std::string name;
                           for (const char *p = info.param.name; *p; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace faults
