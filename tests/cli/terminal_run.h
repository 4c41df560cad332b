// A shell command run on a pseudo-terminal, as a person runs it: its
// standard output and error are the terminal, and all it wrote is kept.
#pragma once

#include <string>

#include "command_run.h"

namespace kavtest {

CommandRun runOnTerminal(const std::string &command);

}  // namespace kavtest
