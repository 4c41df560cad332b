// kavhost: loads the plug-in as the chart plotter does and runs one command
// against it. JSON lines on standard output, errors on standard error.
#include <cstdio>
#include <cstdlib>
#include <set>

#include "command_usage.h"
#include "host_log.h"
#include "host_options.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "process_session.h"
#include "quit_signals.h"

namespace {

using namespace kavhost;

int dispatch(ProcessSession &session, const HostOptions &options) {
  static const std::set<std::string> chartCommands = {"info",   "topix",     "tolatlon", "bits",
                                                      "render", "thumbnail", "scan"};
  if (options.command == "plugin") return runPluginCommand(session, options.args);
  if (chartCommands.count(options.command))
    return runChartCommand(session, options.command, options.args);
  if (options.command == "view") return runViewCommand(session, options.args);
  return runShopCommand(session, options.args);
}

void applySettings(const HostOptions &options) {
  HostSettings &settings = hostSettings();
  if (!options.configFile.empty()) settings.configFile = options.configFile;
  if (!options.dataDir.empty()) settings.dataDir = options.dataDir;
  settings.chooseDir = options.chooseDir;
  settings.verbose = options.verbose;
}

// Usage on standard output, before anything is loaded.
int printHelp(const HostOptions &options) {
  if (options.command.empty()) return fputs(hostUsage().c_str(), stdout), 0;
  if (!isCommand(options.command)) {
    fprintf(stderr, "kavhost: unknown command %s (kavhost --help lists them)\n",
            options.command.c_str());
    return 2;
  }
  return fputs(commandHelp(options.command).c_str(), stdout), 0;
}

// Only these show windows; every other command only reads charts and runs
// as well from a cron job as from a desktop, with no box waiting for a click.
bool showsWindows(const std::string &command) { return command == "view" || command == "shop"; }

// --headless opens no window: a command that is nothing but a window cannot
// honour it, whether a display is there or not.
int refuseHeadless(const std::string &command) {
  fprintf(stderr, "%s", usageErrorText(command, "shows a window, and --headless opens none").c_str());
  return 2;
}

// The display named in the environment, which the toolkit could not open.
std::string displayNotOpened() {
  const char *x = getenv("DISPLAY");
  const char *wayland = getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return std::string("WAYLAND_DISPLAY ") + wayland + " cannot be opened";
  return std::string("DISPLAY ") + (x ? x : "") + " cannot be opened";
}

}  // namespace

int main(int argc, char **argv) {
  HostOptions options;
  std::string error;
  if (!parseHostOptions(argc, argv, &options, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (options.version && !options.help) return printf("kavhost %s\n", KAV_VERSION_TEXT), 0;
  if (options.help || !isCommand(options.command)) return printHelp(options);
  if (options.headless && showsWindows(options.command)) return refuseHeadless(options.command);
  FILE *json = takeJsonStdout();
  if (json == nullptr) {
    perror("kavhost: standard output");
    return 1;
  }
  applySettings(options);
  const bool windows = showsWindows(options.command);
  if (!startToolkit(!windows)) {
    if (!windows) return fputs("kavhost: the toolkit could not start\n", stderr), 1;
    fprintf(stderr, "%s\n", needsDisplayText(options.command, displayNotOpened()).c_str());
    return kNoDisplayStatus;
  }
  routePluginPrinting(hostLogPath(hostSettings().dataDir), options.verbose);
  int status;
  {
    ProcessSession session(json);
    wxString pluginPath =
        options.pluginPath.empty() ? PluginLoader::defaultPluginPath() : options.pluginPath;
    if (!session.loader().load(pluginPath, &error)) {
      session.error("kavhost: " + error);
      status = 1;
    } else {
      handleQuitSignals([&session] { session.loader().unload(); });
      status = dispatch(session, options);
      cleanUpBeforeExit();
    }
    session.loader().unload();
  }
  stopToolkit();
  fclose(json);
  return status;
}
