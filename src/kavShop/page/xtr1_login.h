// The modal dialog asking for the account's e-mail address and password.
#pragma once

#include <wx/dialog.h>
#include <wx/textctrl.h>

class xtr1Login : public wxDialog {
 public:
  // The codes the dialog ends with.
  enum { LOGIN_OK = 0, LOGIN_INCOMPLETE = 1, LOGIN_CANCELLED = 2 };

  xtr1Login(wxWindow *parent, wxWindowID id, const wxString &title, const wxPoint &pos,
            const wxSize &size);

  wxTextCtrl *emailCtrl = nullptr;
  wxTextCtrl *passwordCtrl = nullptr;

 private:
  void createControls();
  void placeNearTop();
  void OnOkClick(wxCommandEvent &event);
  void OnCancelClick(wxCommandEvent &event);
};
