// The two Debian packages that `make package` builds (here built by the test
// fixture from the same configuration): the plug-in's and the tools', their
// names, fields and file lists, what lintian says of them, and their
// programs run from where `dpkg-deb -x` unpacked them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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

// What a distribution's archive checks: not even a note at the lowest level
// (-I): the programs built with the distribution's hardening flags, stripped
// of what a package does not need, pages that read as manual pages. A
// sanitizer build takes its own flags in place of the distribution's, so
// there lintian is not asked about hardening.
TEST_F(PackageTest, LintianFindsNothingToSayEvenAtItsInformationLevel) {
  const std::string hardening =
      KAV_HARDENED_BUILD ? "" : "--suppress-tags hardening-no-bindnow,hardening-no-fortify-functions ";
  const kavtest::CommandRun lintian =
      runCommand("lintian -I --fail-on error,warning,info " + hardening + "'" +
                 packageFile(kPlugin) + "' '" + packageFile(kTools) + "' 2>/dev/null");
  EXPECT_EQ(lintian.status, 0) << lintian.out;
  EXPECT_EQ(lintian.out, "");
}

// Every option a --help names, and every word on the command line that is
// one (-o, -h), with the character after it that ends it.
std::set<std::string> optionsIn(const std::string &help) {
  std::set<std::string> options;
  static const std::regex option("(^|[\\s\\[|(,])(--?[a-z][a-z-]*)(?=[\\s\\]|,)]|$)");
  for (std::sregex_iterator at(help.begin(), help.end(), option), end; at != end; ++at)
    options.insert((*at)[2]);
  return options;
}

class ManualPageTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    m_unpacked = m_folder.path() + "/tools";
    ASSERT_EQ(runCommand("dpkg-deb -x '" + packageFile(kTools) + "' '" + m_unpacked + "'").status,
              0);
  }
  // The page as man shows it, without hyphenation or justification.
  std::string page(const std::string &program) const {
    return runCommand("zcat '" + m_unpacked + "/usr/share/man/man1/" + program +
                      ".1.gz' | MANWIDTH=200 man --nh --nj -l - 2>&1")
        .out;
  }
  std::string run(const std::string &program, const std::string &args) const {
    return runCommand("'" + m_unpacked + "/usr/bin/" + program + "' " + args + " 2>&1").out;
  }
  std::string m_unpacked;
};

TEST_F(ManualPageTest, EachPageHasTheSectionsOfAManualPage) {
  for (const char *program : {"kavhost", "bapmake"}) {
    SCOPED_TRACE(program);
    const std::string text = page(program);
    for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                "FILES", "EXAMPLES"})
      EXPECT_NE(text.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    EXPECT_NE(text.find(std::string(program) + " " KAV_VERSION), std::string::npos) << text;
  }
  // The folders of the configuration and the data.
  const std::string kavhost = page("kavhost");
  for (const char *file : {"~/.config/kavhost/kavhost.conf", "~/.local/share/kavhost/"})
    EXPECT_NE(kavhost.find(file), std::string::npos) << file;
}

// The page tells of every option that the help of the program, and of each
// of its commands, names; and of each command in a section of its own.
TEST_F(ManualPageTest, ThePagesTellOfEveryOptionOfTheHelp) {
  const std::string kavhostPage = page("kavhost");
  const std::string usage = run("kavhost", "--help");
  std::vector<std::string> helps = {usage};
  const std::string commands = usage.substr(usage.find("\nCommands:\n"));
  static const std::regex command("\n  ([a-z]+)");
  int count = 0;
  for (std::sregex_iterator at(commands.begin(), commands.end(), command), end; at != end; ++at) {
    const std::string name = (*at)[1];
    helps.push_back(run("kavhost", name + " --help"));
    EXPECT_NE(kavhostPage.find("\n   " + name), std::string::npos) << name;
    ++count;
  }
  EXPECT_EQ(count, 10) << usage;
  const struct {
    std::string page;
    std::vector<std::string> helps;
  } programs[] = {{kavhostPage, helps}, {page("bapmake"), {run("bapmake", "--help")}}};
  std::set<std::string> all;
  for (const auto &program : programs) {
    for (const std::string &help : program.helps) {
      const std::set<std::string> options = optionsIn(help);
      all.insert(options.begin(), options.end());
      for (const std::string &option : options) {
        const std::regex named("(^|[^a-z-])" + option + "([^a-z-]|$)");
        EXPECT_TRUE(std::regex_search(program.page, named)) << option << " of\n" << help;
      }
    }
  }
  // The helps were read: among their options are these.
  for (const char *option : {"--plugin", "--headless", "--scale", "-o", "--outsize", "--split",
                             "--close-after-bytes", "--polynomials", "--line-end"})
    EXPECT_EQ(all.count(option), 1u) << option;
}

// Each action the page gives the viewer's scripts is one the viewer takes:
// a script of it reaches the display check (exit 1), where a word that is
// no action is a usage error (exit 2).
TEST_F(ManualPageTest, TheScriptActionsOfThePageAreTheViewersOwn) {
  const std::string text = page("kavhost");
  const size_t from = text.find("\nSCRIPTS\n"), to = text.find("\nEXIT STATUS\n");
  ASSERT_NE(from, std::string::npos);
  const std::string scripts = text.substr(from, to - from);
  const std::string chart = m_folder.path() + "/chart.BAP";
  ASSERT_EQ(runCommand("'" + m_unpacked + "/usr/bin/bapmake' sample '" + chart + "'").status, 0);
  const struct {
    const char *verb, *line;
  } actions[] = {{"drag", "drag 10 5 2"}, {"move", "move 3 4"},      {"click", "click 3 4"},
                 {"wheel", "wheel -2 3 4"}, {"key", "key ctrl+q"},   {"canvas", "canvas 2"},
                 {"shot", "shot a.png"},    {"report", "report"},    {"times", "times"},
                 {"memory", "memory"},      {"quit", "quit"}};
  for (const auto &action : actions) {
    SCOPED_TRACE(action.line);
    EXPECT_NE(scripts.find(std::string("\n       ") + action.verb), std::string::npos) << scripts;
    std::ofstream(m_folder.path() + "/script.txt") << action.line << "\n";
    const kavtest::CommandRun view = m_folder.run("view '" + chart + "' --script '" +
                                                  m_folder.path() + "/script.txt'");
    EXPECT_EQ(view.status, 1) << m_folder.log();
  }
  std::ofstream(m_folder.path() + "/script.txt") << "# a comment\n\njump 3 4\n";
  const size_t before = m_folder.log().size();
  const kavtest::CommandRun view =
      m_folder.run("view '" + chart + "' --script '" + m_folder.path() + "/script.txt'");
  EXPECT_EQ(view.status, 2) << m_folder.log();
  EXPECT_NE(m_folder.log().find("kavhost view: " + m_folder.path() +
                                    "/script.txt:3: not an action: jump 3 4\n",
                                before),
            std::string::npos)
      << m_folder.log();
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
