// Where the plug-in finds its server: beside its own library first
// (kav_pi/kavserverd, then kavserverd), then in the host program's folder
// under plugins/kav_pi/. Each layout is laid out with copies of the built
// programs in folders with spaces, and run through a copied kavhost.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "file_text.h"
#include "kavhost_runs.h"

namespace {

namespace fs = std::filesystem;

struct Layout {
  const char *name;
  std::vector<const char *> servers;  // copies of kavserverd, relative to the folder
  const char *chosen;                 // the path the plug-in names
  bool opens;                         // a chart opens with it
};

const Layout kLayouts[] = {
    {"own folder",
     {"my plugins/kav_pi/kavserverd", "my plugins/kavserverd", "my host/plugins/kav_pi/kavserverd"},
     "my plugins/kav_pi/kavserverd",
     true},
    {"beside the library",
     {"my plugins/kavserverd", "my host/plugins/kav_pi/kavserverd"},
     "my plugins/kavserverd",
     true},
    {"host folder",
     {"my host/plugins/kav_pi/kavserverd"},
     "my host/plugins/kav_pi/kavserverd",
     true},
    {"nowhere", {}, "my host/plugins/kav_pi/kavserverd", false},
};

void PrintTo(const Layout &layout, std::ostream *out) { *out << layout.name; }

class ServerLookupTest : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override { kavtest::setHostTestEnvironment(); }
  void copy(const std::string &from, const std::string &to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to);
  }
  kavtest::KavhostFolder m_folder{"kav-server-lookup"};
};

TEST_P(ServerLookupTest, ThePluginNamesAndStartsTheServerItFinds) {
  const Layout &layout = GetParam();
  const std::string root = m_folder.path() + "/";
  copy(KAV_BIN_DIR "/kavhost", root + "my host/kavhost");
  copy(KAV_PLUGIN_DIR "/libkav_pi.so", root + "my plugins/libkav_pi.so");
  for (const char *server : layout.servers) copy(KAV_PLUGIN_DIR "/kavserverd", root + server);
  m_folder.setProgram(root + "my host/kavhost");
  const std::string chart = root + "chart.BAP";
  ASSERT_TRUE(kavtest::runCommand(KAV_BIN_DIR "/bapmake sample '" + chart + "'").status == 0);

  const kavtest::CommandRun run =
      m_folder.run("--plugin '" + root + "my plugins/libkav_pi.so' info '" + chart + "'");
  const std::string log = kavtest::readFile(root + "data/kavhost.log");
  EXPECT_NE(log.find("Path to serverd is: \"" + root + layout.chosen + "\""), std::string::npos)
      << log;
  EXPECT_EQ(run.status, layout.opens ? 0 : 1) << m_folder.log();
  if (layout.opens)
    EXPECT_NE(log.find("starting serverd utility: \"" + root + layout.chosen + "\" -p"),
              std::string::npos)
        << log;
  else
    EXPECT_NE(m_folder.log().find("Cannot find the kav server utility"), std::string::npos)
        << m_folder.log();
}

INSTANTIATE_TEST_SUITE_P(Layouts, ServerLookupTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout> &info) {
                           std::string name = info.param.name;
                           for (char &c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
