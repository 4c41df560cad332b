// The two Debian packages that `make package` builds (here built by the test
// fixture from the same configuration): the plug-in's and the tools', their
// names, fields and file lists, what lintian says of them, and their
// programs run from where `dpkg-deb -x` unpacked them.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.h"
#include "file_text.h"
#include "installed_tree.h"

namespace {

using kavtest::runCommand;

// dpkg ends its answer with a newline, which would otherwise land inside the file names built from
// it.
std::string architecture() {
  std::string arch = runCommand("dpkg --print-architecture").out;
  return arch.substr(0, arch.find('\n'));
}

const char kPlugin[] = "kav-pi";
const char kTools[] = "kav-pi-tools";

// Joins name, version and architecture with underscores, so the package must be built for the
// architecture dpkg reports on this machine.
std::string packageFile(const std::string &name) {
  return KAV_PACKAGE_DIR "/" + name + "_" KAV_VERSION "_" + architecture() + ".deb";
}

// Keeps the first line of the answer only, which suits the one-line fields asked for here; a field
// that runs over several lines would be cut.
std::string field(const std::string &package, const std::string &name) {
  std::string value = runCommand("dpkg-deb -f '" + packageFile(package) + "' " + name).out;
  return value.substr(0, value.find('\n'));
}

// tar lists folders with a trailing slash; they are dropped, so that only files are compared. The
// names keep the leading "./" of the archive.
std::set<std::string> packagedFiles(const std::string &package) {
  const kavtest::CommandRun list =
      runCommand("dpkg-deb --fsys-tarfile '" + packageFile(package) + "' | tar -t");
  std::set<std::string> files;
  for (const std::string &line : kavtest::lines(list.out))
    if (line.back() != '/') files.insert(line);
  return files;
}

// Brings tree-relative names into the form tar prints: "bin/kavhost" becomes "./usr/bin/kavhost".
std::set<std::string> underUsr(const std::set<std::string> &files) {
  std::set<std::string> out;
  for (const std::string &file : files) out.insert("./usr/" + file);
  return out;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override { kavtest::setHostTestEnvironment(); }
  kavtest::KavhostFolder m_folder{"kav-package"};
};

TEST_F(PackageTest, FieldsNameTheProductAndTheLibrariesItLinks) {
  // The entries are searched for as plain substrings of the Depends field. A trailing space, as in
  // "libc6 ", demands that the name ends there, so "libc6-dev" would not match, while
  // "libwxgtk3.2-" leaves the rest of the package name open.
  const struct {
    const char *package;
    std::vector<std::string> depends;
  } cases[] = {
      {kPlugin,
       {"libc6 ", "libstdc++6 ", "libwxgtk3.2-", "libwxbase3.2-", "libcurl4 ", "libtinyxml2-",
        "libcminpack1 "}},
      // The tools load the plug-in of exactly their own version.
      {kTools,
       {std::string(kPlugin) + " (= " KAV_VERSION ")", "libc6 ", "libwxgtk3.2-", "libxtst6"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.package);
    EXPECT_EQ(field(c.package, "Package"), c.package);
    EXPECT_EQ(field(c.package, "Version"), KAV_VERSION);
    EXPECT_EQ(field(c.package, "Architecture"), architecture());
    const std::string depends = field(c.package, "Depends");
    for (const std::string &library : c.depends)
      EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
  }
  // The dependency runs one way: the tools need the plug-in, but the plug-in installs without
  // them.
  EXPECT_EQ(field(kPlugin, "Depends").find(kTools), std::string::npos);
}

TEST_F(PackageTest, EachPackageHoldsItsPartOfTheInstalledFilesUnderUsr) {
  EXPECT_EQ(packagedFiles(kPlugin), underUsr(kavtest::expectedPluginFiles()));
  EXPECT_EQ(packagedFiles(kTools), underUsr(kavtest::expectedToolFiles()));
}

// What a distribution's archive checks first: no errors or warnings.
TEST_F(PackageTest, LintianFindsNothingToWarnAbout) {
  // The exit status covers errors and warnings, and the empty output is checked as well, so
  // anything else lintian prints also fails the test. Its standard error is dropped and cannot
  // cause a failure.
  const kavtest::CommandRun lintian =
      runCommand("lintian --fail-on error,warning '" + packageFile(kPlugin) + "' '" +
                 packageFile(kTools) + "' 2>/dev/null");
  EXPECT_EQ(lintian.status, 0) << lintian.out;
  EXPECT_EQ(lintian.out, "");
}

TEST_F(PackageTest, TheManualPagesAreTheProgramsOwnHelp) {
  const std::string unpacked = m_folder.path() + "/tools";
  ASSERT_EQ(runCommand("dpkg-deb -x '" + packageFile(kTools) + "' '" + unpacked + "'").status, 0);
  for (const char *program : {"kavhost", "bapmake"}) {
    SCOPED_TRACE(program);
    // The wide MANWIDTH keeps man from wrapping long lines, which could split a text searched for
    // below. Standard error is merged in, so a failure shows man's own complaints too.
    const std::string page = runCommand("zcat '" + unpacked + "/usr/share/man/man1/" + program +
                                        ".1.gz' | MANWIDTH=200 man -l - 2>&1")
                                 .out;
    EXPECT_NE(page.find(std::string(program) + " " KAV_VERSION), std::string::npos) << page;
    EXPECT_NE(page.find("--help"), std::string::npos) << page;
  }
  // kavhost's page holds each command's own help too.
  const std::string kavhost =
      runCommand("zcat '" + unpacked + "/usr/share/man/man1/kavhost.1.gz' | MANWIDTH=200 man -l -")
          .out;
  for (const char *text : {"usage: kavhost bits CHART --rect X,Y,W,H", "--outsize WxH",
                           "usage: kavhost shop", "--frames FILE"})
    EXPECT_NE(kavhost.find(text), std::string::npos) << text << " in " << kavhost;
}

TEST_F(PackageTest, TheUnpackedPackagesWorkOnTheirOwn) {
  const std::string unpacked = m_folder.path() + "/unpacked";
  // Both packages go into the same folder, as an installation would merge them under one /usr. The
  // check needs both, since it runs the tools' kavhost and bapmake with the plug-in's library and
  // server.
  for (const char *package : {kPlugin, kTools})
    ASSERT_EQ(runCommand("dpkg-deb -x '" + packageFile(package) + "' '" + unpacked + "'").status,
              0);
  kavtest::expectWorksFromTree({unpacked + "/usr"}, m_folder);
}

}  // namespace
