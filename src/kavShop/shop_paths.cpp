#include "shop_paths.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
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

namespace {

// Doubled and trailing separators make no component.
wxArrayString pathComponents(const wxString &path) {
  return wxStringTokenize(path, wxFileName::GetPathSeparators(), wxTOKEN_STRTOK);
}

}  // namespace

bool isSameOrBelow(const wxString &dir, const wxString &path) {
  if (dir.empty() || wxIsAbsolutePath(dir) != wxIsAbsolutePath(path)) return false;
  const wxArrayString outer = pathComponents(dir), inner = pathComponents(path);
  if (outer.size() > inner.size()) return false;
  for (size_t i = 0; i < outer.size(); ++i)
    if (outer[i] != inner[i]) return false;
  return true;
}
