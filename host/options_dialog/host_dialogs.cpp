// Host functions for dialogs and the host's look. Without a display message
// boxes become lines on standard error and the folder chooser answers with
// the folder of --choose-dir, made when it is missing.
#include <cstdio>

#include <wx/defs.h>

#include "chosen_folder.h"
#include "host_settings.h"
#include "ocpn_plugin.h"
#include "options_dialog/gui_dialogs.h"
#include "options_dialog/host_look.h"
#include "options_dialog/options_dialog.h"

using kavhost::hostSettings;

// The two unnamed arguments are ignored. Without a display the answer is wxID_OK whatever buttons
// style asks for.
int OCPNMessageBox_PlugIn(wxWindow *parent, const wxString &message, const wxString &caption,
                          int style, int, int) {
  if (!hostSettings().headless) return kavhost::showMessageBox(parent, message, caption, style);
  wxString line = message;
  // Line breaks become spaces so that each box stays on one line of standard error.
  line.Replace("\n", " ");
  fprintf(stderr, "messagebox: %s: %s\n", caption.utf8_str().data(), line.utf8_str().data());
  return wxID_OK;
}

// A folder given in advance wins even when a display is there; the real chooser opens only with a
// display and no such folder. Declining and failing both return PI_DIR_SELECTOR_OK + 1 and leave
// *file_spec untouched.
int PlatformDirSelectorDialog(wxWindow *parent, wxString *file_spec, wxString Title,
                              wxString initDir) {
  const wxString &answer = hostSettings().chooseDir;
  if (!answer.empty() || hostSettings().headless) {
    if (answer.empty()) return PI_DIR_SELECTOR_OK + 1;
    std::string problem;
    // The folder is prepared before it is handed out, so the plug-in gets a path only when that
    // succeeded.
    if (!kavhost::prepareChosenFolder(answer, &problem)) {
      fprintf(stderr, "kavhost: %s\n", problem.c_str());
      return PI_DIR_SELECTOR_OK + 1;
    }
    if (file_spec) *file_spec = answer;
    return PI_DIR_SELECTOR_OK;
  }
  return kavhost::chooseFolder(parent, file_spec, Title, initDir);
}

// Null when no options dialog is open or the section is unknown, so the caller must check before
// adding controls.
wxScrolledWindow *AddOptionsPage(OptionsParentPI parent, wxString title) {
  kavhost::OptionsDialog *dialog = kavhost::OptionsDialog::current();
  return dialog ? dialog->addPage(parent, title) : nullptr;
}

bool GetGlobalColor(wxString colorName, wxColour *pcolour) {
  return kavhost::lookupGlobalColor(colorName, pcolour);
}

// The host keeps ownership of the font; the caller must not delete it.
wxFont *GetOCPNScaledFont_PlugIn(wxString TextElement, int default_size) {
  return kavhost::scaledFontFor(TextElement, default_size);
}
