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
// "kavhost COMMAND: PROBLEM", the command's usage and where to read more.
std::string usageErrorText(const std::string &command, const std::string &problem);
// Prints usageErrorText on standard error; returns the exit code for bad usage.
int usageError(HostSession &session, const std::string &command, const std::string &problem);
// "kavhost COMMAND: needs a display (REASON)": the one form view and shop
// say it in, whatever kept the display away.
std::string needsDisplayText(const std::string &command, const std::string &reason);
// The reason when the environment names no display at all.
constexpr const char *kNoDisplay = "neither DISPLAY nor WAYLAND_DISPLAY names one";
// The exit code of a command that found no display: work it could not do.
constexpr int kNoDisplayStatus = 1;

}  // namespace kavhost
