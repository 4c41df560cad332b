/*
 * Builds the plug-in's parts and applies the link settings once m_supervisor is the living state
 * to receive them.
 */
#include "plugin_state.h"

#include "server_link_settings.h"
#include "server_supervisor.h"
#include "view_memory.h"

PluginState::PluginState(wxConfigBase *config, const PluginPlaces &places)
    : m_engine(std::make_unique<ChartEngine>(readChartEngineSettings(config))),
      m_supervisor(places.serverPath, places.dataDir) {
  m_shop.versionText = places.versionText;
  m_shop.dataDir = places.dataDir;
  applyServerLinkSettings(readServerLinkSettings(config));
}

PluginState::~PluginState() {
  m_engine.reset();
  releaseViewMemory();
  // Members are destroyed after this body, so the supervisor's state still lives here and knows
  // which process to stop.
  shutdown_server();
}
