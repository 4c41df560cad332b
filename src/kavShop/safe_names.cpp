#include "safe_names.h"

#include <wx/log.h>

bool isSafeNameComponent(const wxString &name) {
  if (name == "." || name == "..") return false;
  for (wxUniChar c : name) {
    if (c == '/' || c == '\\' || c == 0) return false;
  }
  return true;
}

bool acceptNameComponent(const wxString &name, const wxString &what) {
  if (isSafeNameComponent(name)) return true;
  wxString shown = name;
  shown.Replace(wxString(wxUniChar(0)), "\\0");
  wxLogMessage("kav_pi: refused %s '%s': not a plain file name", what, shown);
  return false;
}
