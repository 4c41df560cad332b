// Only `make setup` and `make demo` install Debian packages, and they say
// which before they do; every other target names what is missing and the
// command that installs it, and stops. Run against stand-ins for dpkg-query
// (every package missing), apt-get and cmake (which note that they ran).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "command_run.h"
#include "file_text.h"
#include "kavhost_runs.h"

namespace {

namespace fs = std::filesystem;

class SetupDepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake("dpkg-query", "exit 1\n");
    fake("apt-get", "echo \"apt-get $*\" >> '" + m_dir.path() + "/installed'\n");
    fake("sudo", "exec \"$@\"\n");
    // Nothing is configured or built here, even when a target goes on.
    fake("cmake", "echo \"cmake $*\" >> '" + m_dir.path() + "/installed'\nexit 1\n");
  }
  void fake(const std::string &name, const std::string &body) {
    const std::string file = m_dir.path() + "/fake/" + name;
    fs::create_directories(m_dir.path() + "/fake");
    std::ofstream(file) << "#!/bin/sh\n" << body;
    chmod(file.c_str(), 0755);
  }
  // A make target of the source tree, with the stand-ins first on the path
  // and a build folder of its own; make's output as the run's.
  kavtest::CommandRun make(const std::string &target) const {
    return kavtest::runCommand("cd '" KAV_SOURCE_DIR
                               "' && env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS "
                               "PATH='" +
                               m_dir.path() + "/fake':\"$PATH\" make " + target + " BUILD='" +
                               m_dir.path() + "/build' 2>&1");
  }
  // What apt-get and cmake were asked to do.
  std::string installed() const { return kavtest::readFile(m_dir.path() + "/installed"); }

  kavtest::KavhostFolder m_dir{"kav-setup"};
};

TEST_F(SetupDepsTest, TargetsThatBuildNameWhatIsMissingAndInstallNothing) {
  for (const char *target : {"build", "configure", "test", "package", "install", "deps"}) {
    SCOPED_TRACE(target);
    const kavtest::CommandRun run = make(target);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("setup: these Debian packages are missing: build-essential cmake"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("install them with 'make setup', or: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("apt-get install --no-install-recommends build-essential"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(installed(), "");
  }
}

TEST_F(SetupDepsTest, SetupSaysWhatItInstallsBeforeItDoes) {
  const kavtest::CommandRun run = make("setup");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.rfind("setup: installing the missing Debian packages build-essential", 0), 0u)
      << run.out;
  EXPECT_NE(installed().find("apt-get install -y -qq --no-install-recommends build-essential"),
            std::string::npos)
      << installed();
  EXPECT_NE(installed().find(" lintian"), std::string::npos) << installed();
}

}  // namespace
