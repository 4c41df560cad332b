#include "detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

extern char **environ;

namespace {

// Above the descriptors the program is given, so that placing one never
// overwrites another still to be placed; close-on-exec.
int aboveProgramFds(int fd) {
  if (fd < 0 || fd > kLifelineFd) return fd;
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, kLifelineFd + 1);
  close(fd);
  return high;
}

int openOutput(const std::string &path) {
  int fd = -1;
  if (!path.empty()) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  return aboveProgramFds(fd);
}

void closeIfOpen(int fd) {
  if (fd >= 0) close(fd);
}

// The descriptors the program gets, and the lifeline's end kept here.
struct Descriptors {
  int output = -1;
  int lifelineRead = -1;
  int lifelineWrite = -1;

  bool open(const DetachedProgram &program) {
    output = openOutput(program.outputFile);
    if (output < 0) return false;
    if (!program.lifeline) return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    lifelineRead = aboveProgramFds(ends[0]);
    lifelineWrite = ends[1];
    return lifelineRead >= 0;
  }
  // What the program got is closed here once it runs.
  void closeChildEnds() {
    closeIfOpen(output);
    closeIfOpen(lifelineRead);
    output = lifelineRead = -1;
  }
};

void placeDescriptors(posix_spawn_file_actions_t *actions, const Descriptors &fds) {
  int firstClosed = kLifelineFd;
  if (fds.lifelineRead >= 0) {
    posix_spawn_file_actions_adddup2(actions, fds.lifelineRead, kLifelineFd);
    firstClosed = kLifelineFd + 1;
  }
  posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions, fds.output, 1);
  posix_spawn_file_actions_adddup2(actions, fds.output, 2);
  posix_spawn_file_actions_addclosefrom_np(actions, firstClosed);
}

// A host that blocks or catches signals passes neither on to the program.
void resetSignals(posix_spawnattr_t *attr) {
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(attr, &none);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setpgroup(attr, 0);
  posix_spawnattr_setflags(attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
}

pid_t spawn(const std::vector<std::string> &args, const Descriptors &fds, int &error) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  placeDescriptors(&actions, fds);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  resetSignals(&attr);
  pid_t pid = 0;
  // posix_spawn reports a program that cannot be run as its result.
  const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  error = rc;
  return rc == 0 ? pid : 0;
}

// The waiter runs plug-in code until the program ends, which may be after
// the host has unloaded the plug-in: the library is linked not to be
// unmapped (-z nodelete) for this reason. The lifeline's write end goes with
// the program it belongs to.
void reapWhenDone(pid_t pid, int lifelineWrite) {
  try {
    std::thread([pid, lifelineWrite] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      closeIfOpen(lifelineWrite);
    }).detach();
  } catch (const std::system_error &) {
    // Unreaped, the program stays a zombie until the host ends; it still runs.
  }
}

}  // namespace

long startDetachedProcess(const DetachedProgram &program, int *error) {
  int reason = EINVAL;
  Descriptors fds;
  pid_t pid = 0;
  if (!program.argv.empty()) {
    reason = 0;
    pid = fds.open(program) ? spawn(program.argv, fds, reason) : 0;
    if (pid <= 0 && reason == 0) reason = errno;
  }
  fds.closeChildEnds();
  if (pid <= 0) {
    closeIfOpen(fds.lifelineWrite);
    if (error) *error = reason;
    return 0;
  }
  reapWhenDone(pid, fds.lifelineWrite);
  return long(pid);
}

bool awaitProcessEnd(long pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The waiter thread reaps it; until then the id still answers.
  while (kill(pid_t(pid), 0) == 0 || errno != ESRCH) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool endStartedProcess(long pid, int timeoutMs) {
  if (pid <= 0 || kill(pid_t(pid), SIGTERM) != 0) return awaitProcessEnd(pid, 0);
  if (awaitProcessEnd(pid, timeoutMs)) return true;
  kill(pid_t(pid), SIGKILL);
  return awaitProcessEnd(pid, timeoutMs);
}
