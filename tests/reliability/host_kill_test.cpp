// kavhost ended by a signal in the middle of a render: a quit signal unloads
// the plug-in as a normal exit does and exits with 128 + the signal; SIGKILL
// leaves the server to its lifeline. Either way no kavserverd and no socket
// file stay behind, and nothing holds the host's output open, so a pipeline
// such as `kavhost render ... 2>&1 | cat` ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bap_writer.h"
#include "file_text.h"
#include "kavhost_runs.h"
#include "proc_stats.h"
#include "temp_runtime_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous: a loaded machine may be slow to open the chart and render.
constexpr milliseconds kStartDeadline{60000};
// The server and its socket file are gone this soon after the host.
constexpr milliseconds kServerGone{2000};
constexpr milliseconds kOutputEnds{10000};

struct KillCase {
  int sig;
  bool unloads;  // handled: the plug-in is unloaded, the status is 128 + sig
};

void PrintTo(const KillCase &c, std::ostream *os) { *os << sigabbrev_np(c.sig); }

const KillCase kCases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGKILL, false}};

// kavhost with standard output and error on one pipe, as `2>&1 | cat` has it.
class RunningHost {
 public:
  RunningHost(const std::string &dir, const std::vector<std::string> &args) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    m_out = ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    m_pid = kavtest::spawnKavhost(dir, args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
  }
  ~RunningHost() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
  }

  pid_t pid() const { return m_pid; }
  const std::string &output() const { return m_text; }

  // Reads until the output holds `text`; false at end of output or deadline.
  bool readUntil(const std::string &text, milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (m_text.find(text) == std::string::npos)
      if (!readSome(end)) return false;
    return true;
  }
  // Reads until every writer has closed the pipe; false at the deadline.
  bool readToEnd(milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!m_ended)
      if (!readSome(end)) return m_ended;
    return true;
  }
  // The exit status as waitpid gives it.
  int reap() {
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
  }

 private:
  bool readSome(Clock::time_point end) {
    const long long left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    pollfd p{m_out, POLLIN, 0};
    if (m_ended || left <= 0 || poll(&p, 1, int(left)) <= 0) return false;
    char buf[4096];
    const ssize_t got = read(m_out, buf, sizeof buf);
    if (got <= 0) {
      m_ended = true;
      return false;
    }
    m_text.append(buf, std::size_t(got));
    return true;
  }

  pid_t m_pid = -1;
  int m_out = -1;
  bool m_ended = false;
  std::string m_text;
};

class HostKillTest : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    bapfix::MercatorChartOptions options;
    options.width = 2000;
    options.height = 1500;
    ASSERT_TRUE(bapfix::writeBap(m_chart, bapfix::makeMercatorChart(options)));
    // Whole renders (the scale changes every frame) for far longer than the test.
    std::ofstream frames(m_frames);
    for (int k = 0; k < 100000; ++k) frames << "50.35 -4.125 " << (k % 2 ? 0.1 : 0.11) << "\n";
  }
  void TearDown() override {
    if (m_server > 0 && !kav::test::processEnded(m_server)) kill(m_server, SIGKILL);
  }

  // The pipe of the server the host started: "OCPN_KAV", the host's process
  // id, "_" and a random part; empty while there is none.
  std::string pipeNameOfHost(pid_t host) const {
    const std::string prefix = "OCPN_KAV" + std::to_string(host) + "_";
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(m_runtime.socketDir(), ec))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().filename();
    return {};
  }

  kav::test::TempRuntimeDir m_runtime;
  const std::string m_chart = m_runtime.path() + "/long.BAP";
  const std::string m_frames = m_runtime.path() + "/frames.txt";
  pid_t m_server = -1;
};

TEST_P(HostKillTest, LeavesNoServerNoSocketFileAndNoOpenOutput) {
  const KillCase c = GetParam();
  RunningHost host(m_runtime.path(),
                   {"render", m_chart, "--size", "1920x1080", "--frames", m_frames});
  ASSERT_GT(host.pid(), 0);
  ASSERT_TRUE(host.readUntil("{\"frame\":1,", kStartDeadline)) << host.output();
  const std::string pipeName = pipeNameOfHost(host.pid());
  m_server = kav::test::serverPid(pipeName, m_runtime.path());
  ASSERT_GT(m_server, 0) << host.output();
  const std::string socketFile = m_runtime.socketDir() + "/" + pipeName;
  ASSERT_TRUE(std::filesystem::exists(socketFile));

  ASSERT_EQ(kill(host.pid(), c.sig), 0);
  EXPECT_TRUE(kav::test::waitUntil(
      [&] { return kav::test::processEnded(m_server) && !std::filesystem::exists(socketFile); },
      kServerGone));
  EXPECT_TRUE(host.readToEnd(kOutputEnds)) << "the host's output is still held open";
  const int status = host.reap();
  if (c.unloads) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.sig) << status;
    EXPECT_NE(kavtest::readFile(m_runtime.path() + "/data/kavhost.log")
                  .find("kav_pi: Shutdown_server"),
              std::string::npos);
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, HostKillTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KillCase> &info) {
                           return std::string(sigabbrev_np(info.param.sig));
                         });

}  // namespace
