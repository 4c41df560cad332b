// kavhost's usage texts: the host's, each command's, and the line a usage
// error prints, so that every command says the same of itself everywhere.
#pragma once

#include <string>

namespace kavhost {

class HostSession;

bool isCommand(const std::string &name);
// The host's options and the commands, for kavhost --help.
std::string hostUsage();
// The command's usage and options, for kavhost COMMAND --help; empty for
// an unknown command.
std::string commandHelp(const std::string &command);
// Prints "kavhost COMMAND: PROBLEM" and the command's usage on standard
// error; returns the exit code for bad usage.
int usageError(HostSession &session, const std::string &command, const std::string &problem);

}  // namespace kavhost
