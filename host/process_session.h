// The HostSession of the kavhost process: the loaded plug-in and the real
// standard output, kept apart from everything else that prints.
#pragma once

#include <cstdio>

#include "host_session.h"
#include "plugin_loader.h"

namespace kavhost {

class ProcessSession : public HostSession {
 public:
  // jsonOut: the process's real standard output.
  explicit ProcessSession(FILE *jsonOut) : m_json(jsonOut) {}

  PluginLoader &loader() { return m_loader; }
  const PluginLoader &loader() const override { return m_loader; }
  opencpn_plugin *plugin() const override { return m_loader.plugin(); }
  PlugInChartBase *createChart(const wxString &className) const override {
    return m_loader.createChart(className);
  }
  void emit(const std::string &jsonLine) const override;
  void error(const std::string &text) const override;
  bool headless() const override;

 private:
  FILE *m_json;
  PluginLoader m_loader;
};

// Moves the process's standard output aside for JSON and points descriptor 1
// at standard error, so that anything else printed (the plug-in's trace
// lines) lands there. Returns the JSON stream, or null.
FILE *takeJsonStdout();
// Unless verbose, points descriptor 1 (the plug-in's trace lines) at the
// end of the host's log file instead, or at the null device when that
// cannot be opened: standard error keeps what the user should read.
void routePluginPrinting(const wxString &logFile, bool verbose);

}  // namespace kavhost
