#include "kav_pi.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <new>

#include "kav_catalogue.h"
#include "kav_pi_icon.xpm"
#include "plugin_state.h"
#include "server_location.h"
#include "shop_options_page.h"
#include "shop_paths.h"

namespace {

wxString privateDataDir() {
  wxString sep = wxFileName::GetPathSeparator();
  wxString *base = GetpPrivateApplicationDataLocation();
  // The closing separator matters: file names such as "kavserverd.log" are appended straight to
  // this path.
  wxString dir = (base ? *base : wxString()) + sep + "kav_pi" + sep;
  ensureDirectory(dir);
  return dir;
}

}  // namespace

extern "C" DECL_EXP opencpn_plugin *create_pi(void *ppimgr) {
  // A failed allocation reaches the host as a null pointer instead of an exception leaving a C
  // entry point.
  return new (std::nothrow) kav_pi(ppimgr);
}

extern "C" DECL_EXP void destroy_pi(opencpn_plugin *p) { delete p; }

kav_pi::kav_pi(void *ppimgr) : opencpn_plugin_19(ppimgr) {
  m_icon = new (std::nothrow) wxBitmap(kav_pi_icon_xpm);
}

// The icon may be null after a failed allocation, which delete accepts.
kav_pi::~kav_pi() { delete m_icon; }

int kav_pi::Init() {
  m_shop_page = nullptr;
  AddLocaleCatalog(kCatalogName);
  m_class_names.Add("ChartXTR1");
  PluginPlaces places;
  places.versionText =
      wxString::Format("%d.%d.%d", KAV_VERSION_MAJOR, KAV_VERSION_MINOR, KAV_VERSION_PATCH);
  places.serverPath = serverPathFor(GetOCPN_ExePath());
  places.dataDir = privateDataDir();
  wxLogMessage("%s", "Path to serverd is: " + places.serverPath);
  m_state = std::make_unique<PluginState>(GetOCPNConfigObject(), places);
  return INSTALLS_PLUGIN_CHART | INSTALLS_TOOLBOX_PAGE;
}

bool kav_pi::DeInit() {
  m_class_names.Clear();
  m_shop_page = nullptr;
  m_state.reset();
  return true;
}

wxString kav_pi::GetCommonName() { return kavTr("Quorel Charts"); }

wxString kav_pi::GetShortDescription() { return kavTr("Quorel Charts PlugIn for OpenCPN"); }

wxString kav_pi::GetLongDescription() {
  return kavTr("Quorel Charts PlugIn for OpenCPN\nProvides support for Quorel raster charts.\n\n");
}

void kav_pi::OnSetupOptions() { m_shop_page = setupShopOptionsPage(); }

void kav_pi::OnCloseToolboxPanel(int, int) { closeShopOptionsPage(m_shop_page); }
