// kavhost: loads the plug-in as the chart plotter does and runs one command
// against it. JSON lines on standard output, errors on standard error.
#include <cstdio>
#include <set>

#include "host_options.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "process_session.h"
#include "quit_signals.h"

namespace {

using namespace kavhost;

// Returns the process's exit status. A command matching no branch gives 2, the same status main
// returns for a command line that does not parse.
int dispatch(ProcessSession &session, const HostOptions &options) {
  static const std::set<std::string> chartCommands = {"info",   "topix",     "tolatlon", "bits",
                                                      "render", "thumbnail", "scan"};
  if (options.command == "plugin") return runPluginCommand(session, options.args);
  if (chartCommands.count(options.command))
    return runChartCommand(session, options.command, options.args);
  if (options.command == "view") return runViewCommand(session, options.args);
  if (options.command == "shop") return runShopCommand(session, options.args);
  session.error("kavhost: unknown command " + options.command);
  return 2;
}

// An empty configFile or dataDir keeps the value already in the settings. chooseDir is copied even
// when empty, because empty means no folder was given.
void applySettings(const HostOptions &options) {
  HostSettings &settings = hostSettings();
  if (!options.configFile.empty()) settings.configFile = options.configFile;
  if (!options.dataDir.empty()) settings.dataDir = options.dataDir;
  settings.chooseDir = options.chooseDir;
}

}  // namespace

int main(int argc, char **argv) {
  FILE *json = takeJsonStdout();
  if (json == nullptr) {
    perror("kavhost: standard output");
    return 1;
  }
  HostOptions options;
  std::string error;
  if (!parseHostOptions(argc, argv, &options, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // Must come before the plug-in loads, since host functions it calls, such as the folder chooser,
  // read these settings.
  applySettings(options);
  if (!startToolkit(options.headless)) {
    fprintf(stderr, "kavhost: the toolkit could not start\n");
    return 1;
  }
  int status;
  {
    // The inner block destroys the session, and the loader in it, while the toolkit still runs and
    // the JSON stream is still open.
    ProcessSession session(json);
    wxString pluginPath =
        options.pluginPath.empty() ? PluginLoader::defaultPluginPath() : options.pluginPath;
    if (!session.loader().load(pluginPath, &error)) {
      session.error("kavhost: " + error);
      status = 1;
    } else {
      // The callback refers to session, so it must not run after this block ends.
      handleQuitSignals([&session] { session.loader().unload(); });
      status = dispatch(session, options);
      cleanUpBeforeExit();
    }
    // Also reached after a failed load; unload does nothing when nothing is loaded, so the
    // loader's destructor may repeat it.
    session.loader().unload();
  }
  stopToolkit();
  fclose(json);
  return status;
}
