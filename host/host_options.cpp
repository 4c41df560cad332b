/*
 * Reads words up to the first that is not an option and takes it as the command; the rest is
 * copied to args, searched only for a help request.
 */
#include "host_options.h"

#include <wx/filename.h>

namespace kavhost {

namespace {

// Returns the field that the option's value goes into, or null when the option takes no value or
// is unknown.
wxString *valueOption(HostOptions *options, const std::string &arg) {
  if (arg == "--plugin") return &options->pluginPath;
  if (arg == "--config") return &options->configFile;
  if (arg == "--data-dir") return &options->dataDir;
  if (arg == "--choose-dir") return &options->chooseDir;
  return nullptr;
}

bool isHelp(const std::string &arg) { return arg == "--help" || arg == "-h"; }

// A relative configuration file would otherwise be taken relative to the
// home folder by the toolkit.
wxString absolute(const wxString &path) {
  // MakeAbsolute would turn an empty path into the current folder, while empty has to go on
  // meaning "not given".
  if (path.empty()) return path;
  wxFileName name(path);
  name.MakeAbsolute();
  return name.GetFullPath();
}

}  // namespace

bool parseHostOptions(int argc, char **argv, HostOptions *options, std::string *error) {
  int i = 1;
  // The increment still runs after the command is stored. For "kavhost --headless info a.kap" the
  // command is argv[2] and i ends at 3, the start of its arguments.
  for (; i < argc && options->command.empty(); ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (isHelp(arg)) {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (wxString *target = valueOption(options, arg)) {
      if (i + 1 >= argc) {
        *error = "kavhost: option " + arg + " needs a value";
        return false;
      }
      *target = absolute(wxString::FromUTF8(argv[++i]));
    } else if (arg.rfind("-", 0) == 0) {
      *error = "kavhost: unknown option " + arg + " (kavhost --help lists the options)";
      return false;
    } else {
      options->command = arg;
    }
  }
  options->args.assign(argv + i, argv + argc);
  for (const std::string &arg : options->args) options->help = options->help || isHelp(arg);
  // Help and version requests are complete without a command.
  if (options->command.empty() && !options->help && !options->version) {
    *error = "kavhost: no command given (kavhost --help lists them)";
    return false;
  }
  return true;
}

}  // namespace kavhost
