// A shell command run to its end with its standard output captured.
#pragma once

#include <string>

namespace kavtest {

struct CommandRun {
  int status = -1;  // exit code; -1 when the command did not exit normally
  std::string out;
};

CommandRun runCommand(const std::string &command);

}  // namespace kavtest
