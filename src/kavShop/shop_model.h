// The shop's plug-in-wide values, held by one ShopModel from the plug-in's
// Init to its DeInit; used on the host's main thread only. The accessors
// reach the living model, and must not be called without one.
#pragma once

#include <wx/string.h>

#include "itemChart.h"

class ShopModel {
 public:
  // The accessors reach the new model until it goes; one lives at a time.
  ShopModel();
  ~ShopModel();
  ShopModel(const ShopModel &) = delete;
  ShopModel &operator=(const ShopModel &) = delete;

  // The plug-in's version text, major.minor.patch of the project's version.
  wxString versionText;
  // The plug-in's private data directory, with a trailing separator.
  wxString dataDir;
  ArrayOfCharts charts;
  wxString loginUser;
  wxString loginPass;  // held in memory only
  wxString lastInstallDir;
  int adminMode = 0;
  bool chartListRefreshed = false;
  itemChartPtr activeChart;
};

ShopModel &shopModel();

inline ArrayOfCharts &g_ChartArray() { return shopModel().charts; }
inline wxString &g_loginUser() { return shopModel().loginUser; }
inline wxString &g_loginPass() { return shopModel().loginPass; }
inline wxString &g_lastInstallDir() { return shopModel().lastInstallDir; }
inline int &g_adminMode() { return shopModel().adminMode; }
// Set once an account request has succeeded; cleared only with the model.
inline bool &g_chartListRefreshed() { return shopModel().chartListRefreshed; }
// The chart set whose install or update is running, or null.
inline itemChartPtr &g_activeChart() { return shopModel().activeChart; }
