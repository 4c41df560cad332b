/*
 * Runs a program with its standard input and output on pipes and its standard error appended to a
 * file. The constructor returns no error, so a failed start shows only as a pid() of -1. After
 * that, write and readLine may alternate until finish closes the input, which is the program's
 * sign to end, and collects the exit status. The destructor kills and reaps whatever finish did
 * not see end.
 */
#include "live_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char **environ;

namespace kavtest {

namespace {

using Clock = std::chrono::steady_clock;

// The result points into the given strings, so they must outlive the spawn call and stay
// unchanged; the closing null marks the end of the list.
std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> out;
  for (std::string &s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

LiveProcess::LiveProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                         const std::string &stderrFile) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  std::vector<std::string> args = argv, vars = env;
  for (char **e = environ; *e; ++e) {
    const std::string var = *e;
    bool replaced = false;
    // The comparison includes the '=': a given "HOME=/x" replaces an inherited "HOME=/root" but
    // leaves "HOMEDIR=/y" alone.
    for (const std::string &given : env)
      replaced =
          replaced || var.compare(0, given.find('=') + 1, given, 0, given.find('=') + 1) == 0;
    if (!replaced) vars.push_back(var);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  if (posix_spawn(&m_pid, args[0].c_str(), &actions, nullptr, pointers(args).data(),
                  pointers(vars).data()) != 0)
    m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are closed here, or readLine would not see the end of output once the program
  // is gone.
  close(in[0]);
  close(out[1]);
  m_in = in[1];
  m_out = out[0];
}

LiveProcess::~LiveProcess() {
  if (m_in >= 0) close(m_in);
  if (m_out >= 0) close(m_out);
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

bool LiveProcess::write(const std::string &text) {
  return m_in >= 0 && ::write(m_in, text.data(), text.size()) == ssize_t(text.size());
}

std::optional<std::string> LiveProcess::readLine(int seconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (m_out >= 0) {
    const size_t end = m_buffer.find('\n');
    if (end != std::string::npos) {
      std::string line = m_buffer.substr(0, end);
      m_buffer.erase(0, end + 1);
      return line;
    }
    // One deadline covers the whole line, so each further chunk only gets the time left.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(m_out, chunk, sizeof chunk);
    if (n <= 0) break;
    m_buffer.append(chunk, size_t(n));
  }
  return std::nullopt;
}

int LiveProcess::finish(int seconds) {
  if (m_in >= 0) close(m_in);
  m_in = -1;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (m_pid > 0) {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      // A reaped pid may be reused by the system; clearing it keeps the destructor from killing a
      // stranger.
      m_pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

}  // namespace kavtest
