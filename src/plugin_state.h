// What the plug-in holds from Init to DeInit, with one owner: made by Init,
// released by DeInit. The library stays mapped after the host unloads it,
// so what is released here is not left for a later load to find: the chart
// engine's threads, the bitmaps kept for later views, the server this
// plug-in started and the supervisor's memory of it, the install (its
// transfer thread and what a running one placed) and the shop's model.
#pragma once

#include <wx/confbase.h>

#include "chart_install.h"
#include "shop_model.h"

class PluginState {
 public:
  explicit PluginState(wxConfigBase *config);
  ~PluginState();
  PluginState(const PluginState &) = delete;
  PluginState &operator=(const PluginState &) = delete;

 private:
  // The install ends before the model it works on.
  ShopModel m_shop;
  ChartInstall m_install;
};
