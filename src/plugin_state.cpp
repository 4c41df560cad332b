#include "plugin_state.h"

#include "chart_engine.h"
#include "server_link_settings.h"
#include "server_supervisor.h"
#include "view_memory.h"

PluginState::PluginState(wxConfigBase *config) {
  startChartEngine(readChartEngineSettings(config));
  applyServerLinkSettings(readServerLinkSettings(config));
}

PluginState::~PluginState() {
  stopChartEngine();
  releaseViewMemory();
  shutdown_server();
  g_serverProcessId = 0;
  g_missingServerShown = false;
}
