// kavhost run as a process: JSON alone on standard output, errors on
// standard error, and no server left running once it has exited.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_text.h"
#include "kavhost_runs.h"
#include "bap_writer.h"
#include "pipe_client.h"
#include "process_watch.h"
#include "server_process.h"
#include "temp_runtime_dir.h"

namespace {

using kavtest::readFile;

struct HostRun {
  int status = -1;
  std::string out, err;
};

class KavhostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { kavtest::setHostTestEnvironment(); }

  // kavhost with its host folders in the test's own directory.
  HostRun kavhost(const std::vector<std::string> &args, const std::string &cwd = {}) {
    const std::string dir = m_runtime.path();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    HostRun run;
    const pid_t pid = kavtest::spawnKavhost(dir, args, &actions);
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readFile(dir + "/out");
    run.err = readFile(dir + "/err");
    return run;
  }

  kav::test::TempRuntimeDir m_runtime;
};

TEST_F(KavhostProcessTest, PluginPrintsTheIdentityAsOneJsonLine) {
  HostRun run = kavhost({"plugin"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"common_name\":\"Quorel Charts\","
            "\"short_description\":\"Quorel Charts PlugIn for OpenCPN\","
            "\"long_description\":\"Quorel Charts PlugIn for OpenCPN\\nProvides support for "
            "Quorel raster charts.\\n\\n\","
            "\"api_version\":\"1.9\",\"plugin_version\":\"1.1\","
            "\"capabilities\":4128,\"classes_before_init\":[],"
            "\"classes_after_init\":[\"ChartXTR1\"]}\n");
  // The plug-in's messages went to the host's log, none to standard error.
  EXPECT_EQ(run.err, "");
  EXPECT_NE(readFile(m_runtime.path() + "/data/kavhost.log")
                .find("Path to serverd is: \"" KAV_BIN_DIR "/plugins/kav_pi/kavserverd\""),
            std::string::npos);
}

TEST_F(KavhostProcessTest, FailuresGoToStandardErrorWithANonZeroStatus) {
  const std::string missing = m_runtime.path() + "/nowhere/libkav_pi.so";
  const std::vector<std::vector<std::string>> failing = {
      {"--plugin", missing, "plugin"}, {"nosuchcommand"}, {"plugin", "extra"}, {"--config"}};
  for (const auto &args : failing) {
    SCOPED_TRACE(args.back());
    HostRun run = kavhost(args);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(run.err.empty());
  }
}

TEST_F(KavhostProcessTest, TheServerItStartedIsGoneAfterItExits) {
  const std::string chart = m_runtime.path() + "/fixture.BAP";
  ASSERT_TRUE(bapfix::writeBap(chart, bapfix::makeMercatorChart()));
  HostRun run = kavhost({"info", chart});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"init\":0"), std::string::npos) << run.out;
  // The link's messages went to the host's log: one JSON line is all there is.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  const std::string log = readFile(m_runtime.path() + "/data/kavhost.log");
  EXPECT_NE(log.find("Sending 769 byte message"), std::string::npos) << log;

  std::smatch match;
  ASSERT_TRUE(std::regex_search(log, match,
                                std::regex("starting serverd utility: .* -p (OCPN_KAV[0-9]+_[0-9a-f]{16})")))
      << log;
  const std::string pipeName = match[1];
  EXPECT_TRUE(processesWithArgument(pipeName).empty());
  kav::pipe::PipeClient client;
  int err = 0;
  EXPECT_FALSE(client.open(pipeName, 0, &err));
}

// A server started by hand in another folder, under the default name: the
// plug-in finds it answering and uses it, and a chart path relative to the
// host's folder still opens.
TEST_F(KavhostProcessTest, ARelativeChartPathOpensWhereverTheServerRuns) {
  const std::string work = m_runtime.path() + "/work";
  std::filesystem::create_directories(work + "/charts");
  ASSERT_TRUE(bapfix::writeBap(work + "/charts/x.BAP", bapfix::makeMercatorChart()));
  kav::test::ServerProcess server({}, m_runtime.path());
  kav::pipe::PipeClient client;
  ASSERT_TRUE(server.connect(client, kav::kDefaultPipeName));
  client.close();
  HostRun run = kavhost({"info", "charts/x.BAP"}, work);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"init\":0"), std::string::npos) << run.out;
  EXPECT_EQ(readFile(m_runtime.path() + "/data/kavhost.log").find("starting serverd utility"),
            std::string::npos);
}

}  // namespace
