// Loads the plug-in library as the chart plotter does: dlopen, the two entry
// points, the API version check, Init, and chart objects by class name.
#pragma once

#include <string>

#include <wx/arrstr.h>

#include "ocpn_plugin.h"

namespace kavhost {

class PluginLoader {
 public:
  PluginLoader() = default;
  ~PluginLoader() { unload(); }
  PluginLoader(const PluginLoader &) = delete;
  PluginLoader &operator=(const PluginLoader &) = delete;

  // The plug-in beside the host program: the build layout's
  // plugins/kav_pi/libkav_pi.so, else the installed ../lib/opencpn/libkav_pi.so.
  static wxString defaultPluginPath();

  // Loads the library, creates the plug-in and runs its Init. False with
  // *error set when the library, an entry point or the API version is wrong.
  bool load(const wxString &path, std::string *error);
  // DeInit, destroy_pi and dlclose; nothing when nothing is loaded.
  void unload();

  opencpn_plugin *plugin() const { return m_plugin; }
  int capabilities() const { return m_capabilities; }
  const wxArrayString &classesBeforeInit() const { return m_classesBefore; }
  const wxArrayString &classesAfterInit() const { return m_classesAfter; }
  // A chart made through the toolkit's class registry; null when the name
  // is unknown or not a chart class. Owned by the caller.
  PlugInChartBase *createChart(const wxString &className = "ChartXTR1") const;

  // The loader whose plug-in the host functions serve (the last one loaded).
  static PluginLoader *active();

 private:
  void *m_library = nullptr;
  opencpn_plugin *m_plugin = nullptr;
  void (*m_destroy)(opencpn_plugin *) = nullptr;
  int m_capabilities = 0;
  wxArrayString m_classesBefore;
  wxArrayString m_classesAfter;
};

}  // namespace kavhost
