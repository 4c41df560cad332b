// The Debian package that `make package` builds (here built by the test
// fixture from the same configuration): its name, fields and file list, and
// its programs run from where `dpkg-deb -x` unpacked them.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "command_run.h"
#include "file_text.h"
#include "installed_tree.h"

namespace {

using kavtest::runCommand;

std::string architecture() {
  std::string arch = runCommand("dpkg --print-architecture").out;
  return arch.substr(0, arch.find('\n'));
}

std::string packageFile() {
  return KAV_PACKAGE_DIR "/kav-pi_" KAV_VERSION "_" + architecture() + ".deb";
}

std::string field(const std::string &name) {
  std::string value = runCommand("dpkg-deb -f '" + packageFile() + "' " + name).out;
  return value.substr(0, value.find('\n'));
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override { kavtest::setHostTestEnvironment(); }
  kavtest::KavhostFolder m_folder{"kav-package"};
};

TEST_F(PackageTest, FieldsNameTheProductAndTheLibrariesItLinks) {
  EXPECT_EQ(field("Package"), "kav-pi");
  EXPECT_EQ(field("Version"), KAV_VERSION);
  EXPECT_EQ(field("Architecture"), architecture());
  const std::string depends = field("Depends");
  for (const char *library : {"libc6 ", "libstdc++6 ", "libwxgtk3.2-", "libwxbase3.2-", "libcurl4 ",
                              "libtinyxml2-", "libcminpack1 "})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
}

TEST_F(PackageTest, HoldsTheInstalledFilesUnderUsr) {
  const kavtest::CommandRun list =
      runCommand("dpkg-deb --fsys-tarfile '" + packageFile() + "' | tar -t");
  ASSERT_EQ(list.status, 0);
  std::set<std::string> files;
  for (const std::string &line : kavtest::lines(list.out))
    if (line.back() != '/') files.insert(line);
  std::set<std::string> expected;
  for (const std::string &file : kavtest::expectedTreeFiles()) expected.insert("./usr/" + file);
  EXPECT_EQ(files, expected);
}

TEST_F(PackageTest, TheUnpackedPackageWorksOnItsOwn) {
  const std::string unpacked = m_folder.path() + "/unpacked";
  ASSERT_EQ(runCommand("dpkg-deb -x '" + packageFile() + "' '" + unpacked + "'").status, 0);
  kavtest::expectWorksFromTree({unpacked + "/usr"}, m_folder);
}

}  // namespace
