// The host's own modal dialogs for plug-ins when a display is there: the
// message box and the folder chooser.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

namespace kavhost {

// The button pressed (wxID_OK, wxID_CANCEL, ...).
int showMessageBox(wxWindow *parent, const wxString &message, const wxString &caption, int style);
// 5100 when the user chose a folder (in *path), else 5101.
int chooseFolder(wxWindow *parent, wxString *path, const wxString &title, const wxString &initDir);

}  // namespace kavhost
