// kavhost's command line: the host options before the command, then the
// command and its own arguments.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

namespace kavhost {

struct HostOptions {
  wxString pluginPath;  // --plugin; empty: the build layout's plug-in
  wxString configFile;  // --config
  wxString dataDir;     // --data-dir
  wxString chooseDir;   // --choose-dir
  bool headless = false;
  std::string command;
  std::vector<std::string> args;
};

// False with *error set on an unknown option or a missing value. Host
// options stand before the command name; everything after it is the
// command's own.
bool parseHostOptions(int argc, char **argv, HostOptions *options, std::string *error);

}  // namespace kavhost
