// What the plug-in holds from Init to DeInit, with one owner: made by Init,
// released by DeInit. The library stays mapped after the host unloads it,
// so what is released here is not left for a later load to find: the chart
// engine's threads, the bitmaps kept for later views, the server this
// plug-in started and the supervisor's memory of it, the install (its
// transfer thread and what a running one placed) and the shop's model.
#pragma once

#include <wx/confbase.h>

#include <memory>

#include "chart_engine.h"
#include "chart_install.h"
#include "shop_model.h"
#include "supervisor_state.h"

// What Init finds out about the plug-in's place.
struct PluginPlaces {
  // major.minor.patch of the project's version.
  wxString versionText;
  // The server program's path, enclosed in double quotes.
  wxString serverPath;
  // The plug-in's private data directory, with a trailing separator.
  wxString dataDir;
};

class PluginState {
 public:
  PluginState(wxConfigBase *config, const PluginPlaces &places);
  ~PluginState();
  PluginState(const PluginState &) = delete;
  PluginState &operator=(const PluginState &) = delete;

 private:
  // Ended first, in the destructor: no render thread is left to draw
  // into view memory or ask for the server.
  std::unique_ptr<ChartEngine> m_engine;
  SupervisorState m_supervisor;
  // The install ends before the model it works on.
  ShopModel m_shop;
  ChartInstall m_install;
};
