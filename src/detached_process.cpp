#include "detached_process.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Reads exactly n bytes; false at end of file or on an error.
bool readAll(int fd, void *buffer, size_t n) {
  auto *bytes = static_cast<char *>(buffer);
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, bytes + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

// Runs in the intermediate child: only async-signal-safe calls from here on.
[[noreturn]] void runIntermediate(char *const *argv, int reportFd) {
  pid_t program = fork();
  if (program == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    execv(argv[0], argv);
    int err = errno;
    ssize_t ignored = write(reportFd, &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  ssize_t ignored = write(reportFd, &program, sizeof program);
  (void)ignored;
  _exit(program > 0 ? 0 : 1);
}

}  // namespace

long startDetachedProcess(const std::vector<std::string> &args) {
  if (args.empty()) return 0;
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  // The report pipe closes on exec, so a read that meets its end means the
  // program is running; an error number before that means exec failed.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return 0;
  pid_t child = fork();
  if (child == 0) runIntermediate(argv.data(), report[1]);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return 0;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t program = 0;
  int execError = 0;
  bool started = readAll(report[0], &program, sizeof program) && program > 0 &&
                 !readAll(report[0], &execError, sizeof execError);
  close(report[0]);
  return started ? long(program) : 0;
}
