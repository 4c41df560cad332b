// Host functions for the host's paths and translations.
#include <wx/filename.h>
#include <wx/translation.h>

#include "host_settings.h"
#include "ocpn_plugin.h"

using kavhost::hostSettings;

wxString GetOCPN_ExePath() { return hostSettings().exePath; }

wxString *GetpPrivateApplicationDataLocation() {
  static wxString location;
  location = hostSettings().dataDir;
  if (!wxFileName::DirExists(location)) wxFileName::Mkdir(location, 0755, wxPATH_MKDIR_FULL);
  return &location;
}

// Catalogues are looked up under <host dir>/locale/<language>/LC_MESSAGES,
// the language taken from the environment.
bool AddLocaleCatalog(wxString catalog) {
  if (wxTranslations::Get() == nullptr) wxTranslations::Set(new wxTranslations);
  wxFileName exe(hostSettings().exePath);
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(exe.GetPathWithSep() + "locale");
  return wxTranslations::Get()->AddCatalog(catalog);
}
