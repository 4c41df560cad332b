/*
 * Lists the files an installation must contain and checks that the programs in an installed tree
 * run without the build or source folders. The expected sets and the files found below a root use
 * the same relative paths, so a test can compare them directly. The running check first uses
 * commands that finish by themselves, then keeps one host waiting for input so that its
 * executable, its server and their mapped files can be read from /proc. Only after that does it
 * let the host finish and wait for the server to disappear.
 */
#include "installed_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "file_text.h"
#include "live_process.h"
#include "process_runtime.h"

namespace kavtest {

namespace fs = std::filesystem;

namespace {

// The processes whose environment names this runtime folder: the host and
// what it started.
std::vector<long> processesOfRuntime(const std::string &runtimeDir) {
  std::vector<long> found;
  for (const auto &entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Process folders have names of digits only; others, such as "self", would make std::stol
    // throw.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (runsInRuntimeDir(std::stol(name), runtimeDir)) found.push_back(std::stol(name));
  }
  return found;
}

std::string exeOf(long pid) {
  std::error_code ec;
  // The kernel gives the resolved path of the program, so the expected path has to go through
  // canonical() before the two are compared. A failed read gives an empty string instead of an
  // exception.
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

std::string canonical(const std::string &path) {
  std::error_code ec;
  return fs::canonical(path, ec).string();
}

bool gone(long pid) {
  // Waits up to 3000 times 10 ms, about 30 seconds. An ended process keeps its /proc entry until
  // its parent collects it, so that counts as still there.
  for (int i = 0; i < 3000; ++i) {
    if (!fs::exists("/proc/" + std::to_string(pid))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void expectNothingFromTheBuild(long pid) {
  const std::string maps = readFile("/proc/" + std::to_string(pid) + "/maps");
  // An empty text would pass both searches below without proving anything.
  EXPECT_FALSE(maps.empty()) << pid;
  // The closing slash limits the match to paths inside the folder, so a neighbour whose name
  // merely begins the same way does not count.
  for (const char *tree : {KAV_BUILD_DIR "/", KAV_SOURCE_DIR "/"})
    EXPECT_EQ(maps.find(tree), std::string::npos) << "process " << pid << " maps " << tree << ":\n"
                                                  << maps;
}

}  // namespace

std::set<std::string> expectedPluginFiles() {
  std::set<std::string> files = {"lib/opencpn/libkav_pi.so", "lib/opencpn/kav_pi/kavserverd",
                                 "share/doc/kav-pi/copyright", "share/doc/kav-pi/changelog.gz"};
  // The translations are read from the source folder, so a new one is expected without a change
  // here: de.po stands for share/locale/de/LC_MESSAGES/opencpn-kav_pi.mo.
  for (const auto &entry : fs::directory_iterator(KAV_SOURCE_DIR "/po")) {
    if (entry.path().extension() != ".po") continue;
    files.insert("share/locale/" + entry.path().stem().string() + "/LC_MESSAGES/opencpn-kav_pi.mo");
  }
  return files;
}

std::set<std::string> expectedToolFiles() {
  return {"bin/bapmake",
          "bin/kavhost",
          "share/man/man1/bapmake.1.gz",
          "share/man/man1/kavhost.1.gz",
          "share/doc/kav-pi-tools/copyright",
          "share/doc/kav-pi-tools/changelog.gz",
          "share/lintian/overrides/kav-pi-tools"};
}

std::set<std::string> expectedTreeFiles() {
  std::set<std::string> files = expectedPluginFiles();
  for (const std::string &file : expectedToolFiles()) files.insert(file);
  return files;
}

std::set<std::string> filesBelow(const std::string &root) {
  std::set<std::string> files;
  for (const auto &entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

void expectWorksFromTree(const InstalledTree &tree, KavhostFolder &folder) {
  folder.setProgram(tree.kavhost());
  const std::string data = folder.path() + "/data";
  const CommandRun plugin = folder.run("plugin");
  ASSERT_EQ(plugin.status, 0) << folder.log();
  EXPECT_NE(plugin.out.find("\"common_name\":\"Quorel Charts\""), std::string::npos) << plugin.out;
  EXPECT_NE(readFile(data + "/kavhost.log").find("Path to serverd is: \"" + tree.server() + "\""),
            std::string::npos)
      << readFile(data + "/kavhost.log");

  // The catalogue of the tree: the build's is not on any path it looks at.
  setenv("LANGUAGE", "de", 1);
  const CommandRun german = folder.run("plugin");
  // Removed at once, because the live host below would inherit it as well.
  unsetenv("LANGUAGE");
  EXPECT_NE(german.out.find("\"common_name\":\"Quorel-Seekarten\""), std::string::npos)
      << german.out;

  const std::string chart = folder.path() + "/sample.BAP";
  ASSERT_EQ(runCommand("'" + tree.bapmake() + "' sample '" + chart + "'").status, 0);
  // topix waits for its input: the host and its server are looked at while they run.
  const std::string runtime = folder.path() + "/run";
  LiveProcess host({tree.kavhost(), "--headless", "--config", folder.path() + "/kavhost.conf",
                    "--data-dir", data, "topix", chart},
                   {"XDG_RUNTIME_DIR=" + runtime}, folder.path() + "/stderr.txt");
  ASSERT_GT(host.pid(), 0);
  ASSERT_TRUE(host.write("50.35 -4.125\n"));
  // The answer shows that the host has worked on the chart, so the processes are looked at only
  // after it has arrived.
  const std::optional<std::string> pixel = host.readLine(120);
  ASSERT_TRUE(pixel.has_value()) << folder.log();
  EXPECT_EQ(exeOf(host.pid()), canonical(tree.kavhost()));
  std::vector<long> servers;
  for (long pid : processesOfRuntime(runtime))
    if (pid != host.pid()) servers.push_back(pid);
  // Has to stop the check on failure, since servers[0] is used from here on.
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(exeOf(servers[0]), canonical(tree.server()));
  EXPECT_NE(
      readFile("/proc/" + std::to_string(host.pid()) + "/maps").find(canonical(tree.plugin())),
      std::string::npos);
  expectNothingFromTheBuild(host.pid());
  expectNothingFromTheBuild(servers[0]);

  // The order matters: the server is expected to go only once its host has ended.
  EXPECT_EQ(host.finish(120), 0) << folder.log();
  EXPECT_TRUE(gone(servers[0]));
}

}  // namespace kavtest
