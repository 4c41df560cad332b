#include "plugin_state.h"

#include "chart_engine.h"
#include "chart_install.h"
#include "server_link_settings.h"
#include "server_supervisor.h"
#include "shop_globals.h"

PluginState::PluginState(wxConfigBase *config) {
  startChartEngine(readChartEngineSettings(config));
  applyServerLinkSettings(readServerLinkSettings(config));
}

PluginState::~PluginState() {
  // A run still going ends as a closed page ends it: its transfer joined,
  // what it placed taken back.
  chartInstall().pageClosed();
  g_ChartArray.clear();
  g_activeChart.reset();
  g_loginPass.clear();
  g_chartListRefreshed = false;
  stopChartEngine();
  shutdown_server();
  g_serverProcessId = 0;
  g_missingServerShown = false;
}
