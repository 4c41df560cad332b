/*
 * Runs a command through the shell and reads its output to the end before pclose, since closing
 * the pipe early could kill a command still writing.
 */
#include "command_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace kavtest {

CommandRun runCommand(const std::string &command) {
  CommandRun run;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace kavtest
