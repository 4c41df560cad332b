// kavhost's command line: the host options before the command, then the
// command and its own arguments.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

namespace kavhost {

struct HostOptions {
  wxString pluginPath;  // --plugin; empty: the plug-in beside the program
  wxString configFile;  // --config
  wxString dataDir;     // --data-dir
  wxString chooseDir;   // --choose-dir
  bool headless = false;
  bool verbose = false;  // --verbose
  bool help = false;     // --help before the command, or --help among its arguments
  bool version = false;  // --version before the command
  std::string command;
  std::vector<std::string> args;
};

// False with *error set on an unknown option, a missing value or a missing
// command. Host options stand before the command name; everything after it
// is the command's own. Paths given relative are made absolute against the
// current folder.
bool parseHostOptions(int argc, char **argv, HostOptions *options, std::string *error);

}  // namespace kavhost
