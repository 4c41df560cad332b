/*
 * Checks whether a name can serve as one path component and logs refusals. An empty name passes,
 * so a caller that needs one must test for it.
 */
#include "safe_names.h"

#include <wx/log.h>

bool isSafeNameComponent(const wxString &name) {
  if (name == "." || name == "..") return false;
  for (wxUniChar c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool acceptNameComponent(const wxString &name, const wxString &what) {
  if (isSafeNameComponent(name)) return true;
  wxString shown = name;
  // A line break in the name would otherwise split the log line.
  for (size_t i = 0; i < shown.length(); ++i)
    if (shown[i] < 0x20 || shown[i] == 0x7F) shown[i] = '?';
  wxLogMessage("kav_pi: refused %s '%s': not a plain file name", what, shown);
  return false;
}
