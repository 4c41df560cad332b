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

// Catalogues are looked up under <host dir>/locale/<language>/LC_MESSAGES
// (the build layout), then <host dir>/../share/locale (an installed host),
// the language taken from the environment.
bool AddLocaleCatalog(wxString catalog) {
  if (wxTranslations::Get() == nullptr) wxTranslations::Set(new wxTranslations);
  const wxString hostDir = wxFileName(hostSettings().exePath).GetPathWithSep();
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(hostDir + "locale");
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(hostDir + "../share/locale");
  return wxTranslations::Get()->AddCatalog(catalog);
}
