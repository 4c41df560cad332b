/*
 * Takes a plug-in library through its whole life: load opens it, creates the plug-in, checks its
 * API version and runs Init, and unload undoes this in reverse. Each failure in load ends with the
 * loader empty again. A file-wide pointer names the loader now active.
 */
#include "plugin_loader.h"

#include <dlfcn.h>

#include <wx/filename.h>

#include "host_settings.h"

namespace kavhost {

namespace {

PluginLoader *g_activeLoader = nullptr;

using CreateFn = opencpn_plugin *(*)(void *);
using DestroyFn = void (*)(opencpn_plugin *);

}  // namespace

// The build layout keeps the plug-in below the program's folder; an
// installed kavhost finds it where a Linux plotter looks for plug-ins.
wxString PluginLoader::defaultPluginPath() {
  const wxString dir = wxFileName(hostSettings().exePath).GetPathWithSep();
  const wxString built = dir + "plugins/kav_pi/libkav_pi.so";
  const wxString installed = dir + "../lib/opencpn/libkav_pi.so";
  // With neither file present the build path is returned, and load then reports the error.
  if (!wxFileName::FileExists(built) && wxFileName::FileExists(installed)) {
    wxFileName path(installed);
    path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return path.GetFullPath();
  }
  return built;
}

PluginLoader *PluginLoader::active() { return g_activeLoader; }

bool PluginLoader::load(const wxString &path, std::string *error) {
  // A plug-in already loaded is dropped first, even if the new one then fails to load.
  unload();
  // RTLD_NOW resolves functions at once, so a missing one fails here and not in the middle of a
  // later call.
  m_library = dlopen(path.fn_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_library == nullptr) {
    *error = std::string("cannot load the plug-in: ") + dlerror();
    return false;
  }
  auto create = reinterpret_cast<CreateFn>(dlsym(m_library, "create_pi"));
  m_destroy = reinterpret_cast<DestroyFn>(dlsym(m_library, "destroy_pi"));
  if (create == nullptr || m_destroy == nullptr) {
    *error = "the plug-in has no create_pi or destroy_pi";
    unload();
    return false;
  }
  m_plugin = create(this);
  if (m_plugin == nullptr) {
    *error = "create_pi returned no plug-in";
    unload();
    return false;
  }
  if (m_plugin->GetAPIVersionMajor() != 1 || m_plugin->GetAPIVersionMinor() != 9) {
    *error = "the plug-in does not implement API 1.9";
    // Destroyed here and set to null because unload would otherwise call DeInit on a plug-in whose
    // Init never ran.
    m_destroy(m_plugin);
    m_plugin = nullptr;
    unload();
    return false;
  }
  // Set before Init so that active() already finds this loader while Init runs.
  g_activeLoader = this;
  m_classesBefore = m_plugin->GetDynamicChartClassNameArray();
  m_capabilities = m_plugin->Init();
  m_classesAfter = m_plugin->GetDynamicChartClassNameArray();
  return true;
}

void PluginLoader::unload() {
  // The plug-in's code lives in the library, so DeInit and destroy must both finish before
  // dlclose.
  if (m_plugin != nullptr) {
    m_plugin->DeInit();
    m_destroy(m_plugin);
    m_plugin = nullptr;
  }
  if (m_library != nullptr) dlclose(m_library);
  m_library = nullptr;
  m_destroy = nullptr;
  m_capabilities = 0;
  m_classesBefore.Clear();
  m_classesAfter.Clear();
  // Another loader may have become active since; its entry stays.
  if (g_activeLoader == this) g_activeLoader = nullptr;
}

PlugInChartBase *PluginLoader::createChart(const wxString &className) const {
  wxObject *object = wxCreateDynamicObject(className);
  if (object == nullptr) return nullptr;
  auto *chart = dynamic_cast<PlugInChartBase *>(object);
  // The registry can also make objects that are not charts; such an object is deleted here, since
  // the caller gets only null.
  if (chart == nullptr) delete object;
  return chart;
}

}  // namespace kavhost
