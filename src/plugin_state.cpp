#include "plugin_state.h"

#include "chart_engine.h"
#include "server_link_settings.h"
#include "server_supervisor.h"
#include "view_memory.h"

PluginState::PluginState(wxConfigBase *config, const PluginPlaces &places)
    : m_supervisor(places.serverPath, places.dataDir) {
  m_shop.versionText = places.versionText;
  m_shop.dataDir = places.dataDir;
  startChartEngine(readChartEngineSettings(config));
  applyServerLinkSettings(readServerLinkSettings(config));
}

PluginState::~PluginState() {
  stopChartEngine();
  releaseViewMemory();
  shutdown_server();
}
