#include "host_options.h"

namespace kavhost {

namespace {

wxString *valueOption(HostOptions *options, const std::string &arg) {
  if (arg == "--plugin") return &options->pluginPath;
  if (arg == "--config") return &options->configFile;
  if (arg == "--data-dir") return &options->dataDir;
  if (arg == "--choose-dir") return &options->chooseDir;
  return nullptr;
}

}  // namespace

bool parseHostOptions(int argc, char **argv, HostOptions *options, std::string *error) {
  int i = 1;
  for (; i < argc && options->command.empty(); ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless") {
      options->headless = true;
    } else if (wxString *target = valueOption(options, arg)) {
      if (i + 1 >= argc) {
        *error = "kavhost: " + arg + " needs a value";
        return false;
      }
      *target = wxString::FromUTF8(argv[++i]);
    } else if (arg.rfind("--", 0) == 0) {
      *error = "kavhost: unknown option " + arg;
      return false;
    } else {
      options->command = arg;
    }
  }
  options->args.assign(argv + i, argv + argc);
  if (options->command.empty()) {
    *error = "usage: kavhost [--plugin PATH] [--config FILE] [--data-dir DIR] [--headless] "
             "[--choose-dir DIR] plugin|info|topix|tolatlon|bits|render|thumbnail|scan|view|shop ...";
    return false;
  }
  return true;
}

}  // namespace kavhost
