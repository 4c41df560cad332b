// The host's options dialog: one tab per section, in which plug-ins add
// their own pages through AddOptionsPage.
#pragma once

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include <map>

#include "ocpn_plugin.h"

namespace kavhost {

class OptionsDialog : public wxDialog {
 public:
  explicit OptionsDialog(wxWindow *parent);
  ~OptionsDialog() override;

  // A new page in the section's tab, owned by the dialog; null for an
  // unknown section.
  wxScrolledWindow *addPage(OptionsParentPI section, const wxString &title);
  // The dialog that AddOptionsPage adds to, or null while none is open.
  static OptionsDialog *current();

 private:
  std::map<int, wxNotebook *> m_sections;
};

}  // namespace kavhost
