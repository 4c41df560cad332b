// `cmake --install` into a temporary prefix: every file lands where a Linux
// plotter looks for it, and the installed tree works on its own, wherever
// the prefix is moved.
#include <gtest/gtest.h>

#include <filesystem>

#include "command_run.h"
#include "installed_tree.h"

namespace {

namespace fs = std::filesystem;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override { kavtest::setHostTestEnvironment(); }
  // Installs the build below `prefix`.
  void install(const std::string &prefix) {
    const kavtest::CommandRun run = kavtest::runCommand(
        "'" KAV_CMAKE_COMMAND "' --install '" KAV_BUILD_DIR "' --prefix '" + prefix + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
  }
  kavtest::KavhostFolder m_folder{"kav-install"};
};

TEST_F(InstallTest, EveryFileLandsWhereAPlotterLooksForIt) {
  const std::string prefix = m_folder.path() + "/prefix";
  ASSERT_NO_FATAL_FAILURE(install(prefix));
  EXPECT_EQ(kavtest::filesBelow(prefix), kavtest::expectedTreeFiles());
}

TEST_F(InstallTest, TheInstalledTreeWorksAfterItsPrefixMoved) {
  const std::string first = m_folder.path() + "/first prefix";
  ASSERT_NO_FATAL_FAILURE(install(first));
  const std::string moved = m_folder.path() + "/moved";
  fs::rename(first, moved);
  kavtest::expectWorksFromTree({moved}, m_folder);
}

}  // namespace
