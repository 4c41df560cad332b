#include "plugin_state.h"

#include "chart_engine.h"
#include "server_link_settings.h"
#include "server_supervisor.h"

PluginState::PluginState(wxConfigBase *config) {
  startChartEngine(readChartEngineSettings(config));
  applyServerLinkSettings(readServerLinkSettings(config));
}

PluginState::~PluginState() {
  stopChartEngine();
  shutdown_server();
  g_serverProcessId = 0;
  g_missingServerShown = false;
}
