#include "shop_paths.h"

#include <wx/filename.h>
#include <wx/uri.h>

#include "kav_globals.h"

wxString shopTempDir() { return g_privateDataDir + "tmp" + wxFileName::GetPathSeparator(); }

bool ensureDirectory(const wxString &dir) {
  if (wxFileName::DirExists(dir)) return true;
  return wxFileName::Mkdir(dir, 0777, wxPATH_MKDIR_FULL);
}

wxString urlFileName(const wxString &url) {
  const wxString path = wxURI(url).GetPath();
  return path.AfterLast('/');
}
