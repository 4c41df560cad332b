// Host functions for the host's paths and translations.
#include <wx/dir.h>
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

namespace {

// Catalogues under <host dir>/locale/<language>/LC_MESSAGES (the build
// layout), then <host dir>/../share/locale (an installed host). The folders
// belong to the loader, not to the toolkit's process-wide search list, so a
// host that moves (as a second one in a test program does) looks only where
// it lives now.
class HostCatalogs : public wxTranslationsLoader {
 public:
  explicit HostCatalogs(const wxString &hostDir)
      : m_dirs{hostDir + "locale", hostDir + "../share/locale"} {}

  wxMsgCatalog *LoadCatalog(const wxString &domain, const wxString &lang) override {
    for (const wxString &dir : m_dirs)
      if (wxFileName::FileExists(file(dir, lang, domain)))
        return wxMsgCatalog::CreateFromFile(file(dir, lang, domain), domain);
    return nullptr;
  }

  wxArrayString GetAvailableTranslations(const wxString &domain) const override {
    wxArrayString langs;
    for (const wxString &dir : m_dirs) {
      if (!wxDir::Exists(dir)) continue;
      wxDir folder(dir);
      wxString lang;
      for (bool more = folder.GetFirst(&lang, wxEmptyString, wxDIR_DIRS); more;
           more = folder.GetNext(&lang))
        if (wxFileName::FileExists(file(dir, lang, domain)) && langs.Index(lang) == wxNOT_FOUND)
          langs.Add(lang);
    }
    return langs;
  }

 private:
  static wxString file(const wxString &dir, const wxString &lang, const wxString &domain) {
    return dir + "/" + lang + "/LC_MESSAGES/" + domain + ".mo";
  }
  const wxString m_dirs[2];
};

}  // namespace

// The language is taken from the environment.
bool AddLocaleCatalog(wxString catalog) {
  if (wxTranslations::Get() == nullptr) wxTranslations::Set(new wxTranslations);
  const wxString hostDir = wxFileName(hostSettings().exePath).GetPathWithSep();
  wxTranslations::Get()->SetLoader(new HostCatalogs(hostDir));
  return wxTranslations::Get()->AddCatalog(catalog);
}
