// What every kavhost command works with: the loaded plug-in, the host's
// settings, and the real standard output for its JSON lines.
#pragma once

#include <string>
#include <vector>

#include "ocpn_plugin.h"

namespace kavhost {

class PluginLoader;

class HostSession {
 public:
  virtual ~HostSession() = default;

  // What loading the plug-in found: capability bits and chart class names.
  virtual const PluginLoader &loader() const = 0;
  // The plug-in object, after create_pi and Init.
  virtual opencpn_plugin *plugin() const = 0;
  // A chart object made by class name through the toolkit's class registry,
  // as the plotter makes them; null when the name is unknown. Owned by the caller.
  virtual PlugInChartBase *createChart(const wxString &className = "ChartXTR1") const = 0;
  // One JSON line on the process's standard output. The plug-in's own
  // printing goes to the host's log, so this stream holds JSON only.
  virtual void emit(const std::string &jsonLine) const = 0;
  // One error line on standard error.
  virtual void error(const std::string &text) const = 0;
  // No display: message boxes go to standard error, the folder chooser
  // answers with --choose-dir.
  virtual bool headless() const = 0;
};

// One function per command group; each takes the arguments after the
// command's name and returns the process's exit code.
int runPluginCommand(HostSession &session, const std::vector<std::string> &args);
int runChartCommand(HostSession &session, const std::string &command,
                    const std::vector<std::string> &args);
int runViewCommand(HostSession &session, const std::vector<std::string> &args);
int runShopCommand(HostSession &session, const std::vector<std::string> &args);

}  // namespace kavhost
