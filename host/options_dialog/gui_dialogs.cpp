/*
 * Wraps two toolkit dialogs as blocking calls that reduce the user's answer to an integer code.
 */
#include "gui_dialogs.h"

#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

#include "ocpn_plugin.h"

namespace kavhost {

int showMessageBox(wxWindow *parent, const wxString &message, const wxString &caption, int style) {
  wxMessageDialog box(parent, message, caption, style);
  return box.ShowModal();
}

int chooseFolder(wxWindow *parent, wxString *path, const wxString &title, const wxString &initDir) {
  wxDirDialog chooser(parent, title, initDir, wxDD_DEFAULT_STYLE);
  // Cancelling or closing gives 5101 and leaves *path as it was.
  if (chooser.ShowModal() != wxID_OK) return PI_DIR_SELECTOR_OK + 1;
  if (path) *path = chooser.GetPath();
  return PI_DIR_SELECTOR_OK;
}

}  // namespace kavhost
