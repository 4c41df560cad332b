/*
 * Forks a shell on a new pseudo-terminal, gathers what it writes and returns that with its exit
 * status.
 */
#include "terminal_run.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kavtest {

CommandRun runOnTerminal(const std::string &command) {
  CommandRun run;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    // Reached only if execl fails; _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  // The terminal reads EIO once the last program holding it has ended.
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.out.append(buffer, size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(master);
  int status = 0;
  // Waiting before the output is drained could hang on a child blocked by a full terminal.
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace kavtest
