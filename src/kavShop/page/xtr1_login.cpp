/*
 * Builds a modal login form and tells how it was left through the code given to EndModal(). The
 * constructor creates the controls before it sizes and places the dialog, since those steps need
 * the finished sizer. Nothing here verifies the credentials; they stay in emailCtrl and
 * passwordCtrl, so they must be read before the dialog is destroyed.
 */
#include "xtr1_login.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "kav_catalogue.h"
#include "ocpn_plugin.h"

namespace {
constexpr int ID_LOGIN_LABEL = 5105;
constexpr int ID_LOGIN_FIELD = 8203;
constexpr int ID_LOGIN_CANCEL = 8201;
constexpr int ID_LOGIN_OK = 8202;
}  // namespace

xtr1Login::xtr1Login(wxWindow *parent, wxWindowID id, const wxString &title, const wxPoint &pos,
                     const wxSize &size)
    : wxDialog(parent, id, title, pos, size, wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER) {
  // Set before the controls are made, because createControls() derives the field width from this
  // font's character height. On null the default font stays.
  if (wxFont *font = GetOCPNScaledFont_PlugIn("Dialog")) SetFont(*font);
  createControls();
  // Makes the controls' minimum size the dialog's too, so the resizable border can't shrink it
  // until fields are hidden.
  GetSizer()->SetSizeHints(this);
  Fit();
  placeNearTop();
}

void xtr1Login::createControls() {
  const int charHeight = GetCharHeight();
  auto *top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);

  auto *box = new wxStaticBoxSizer(wxVERTICAL, this, kavTr("Login to Quorel shop"));
  top->Add(box, 1, wxEXPAND | wxALL, 5);
  box->AddSpacer(10);
  box->Add(new wxStaticLine(box->GetStaticBox()), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

  auto *grid = new wxFlexGridSizer(2);
  grid->AddGrowableCol(0);
  box->Add(grid, 0, wxEXPAND | wxALL, 5);
  wxWindow *boxWindow = box->GetStaticBox();
  // The width follows the font: a character height of 16 pixels gives fields of 160. The -1 keeps
  // the default height.
  const wxSize fieldSize(10 * charHeight, -1);
  grid->Add(new wxStaticText(boxWindow, ID_LOGIN_LABEL, kavTr("email address:")), 0,
            wxALIGN_CENTER_VERTICAL | wxALL, 5);
  emailCtrl =
      new wxTextCtrl(boxWindow, ID_LOGIN_FIELD, wxEmptyString, wxDefaultPosition, fieldSize);
  grid->Add(emailCtrl, 0, wxALL, 5);
  grid->Add(new wxStaticText(boxWindow, ID_LOGIN_LABEL, kavTr("Password:")), 0,
            wxALIGN_CENTER_VERTICAL | wxALL, 5);
  passwordCtrl = new wxTextCtrl(boxWindow, ID_LOGIN_FIELD, wxEmptyString, wxDefaultPosition,
                                fieldSize, wxTE_PASSWORD);
  grid->Add(passwordCtrl, 0, wxALL, 5);

  auto *buttons = new wxBoxSizer(wxHORIZONTAL);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
  auto *cancel = new wxButton(this, ID_LOGIN_CANCEL, kavTr("Cancel"));
  auto *ok = new wxButton(this, ID_LOGIN_OK, kavTr("OK"));
  ok->SetDefault();
  buttons->Add(cancel, 0, wxALL, 5);
  buttons->Add(ok, 0, wxALL, 5);
  Bind(wxEVT_BUTTON, &xtr1Login::OnOkClick, this, ID_LOGIN_OK);
  Bind(wxEVT_BUTTON, &xtr1Login::OnCancelClick, this, ID_LOGIN_CANCEL);
}

void xtr1Login::placeNearTop() {
  Centre(wxBOTH);
  // Keeps only the horizontal part of the centring; the top edge goes two character heights down,
  // 32 pixels for a height of 16.
  Move(GetPosition().x, 2 * GetCharHeight());
}

void xtr1Login::OnOkClick(wxCommandEvent &) {
  // Only emptiness counts, so a single blank passes as filled in. LOGIN_OK is 0, so the result
  // can't be tested as a truth value.
  const bool complete = !emailCtrl->GetValue().empty() && !passwordCtrl->GetValue().empty();
  EndModal(complete ? LOGIN_OK : LOGIN_INCOMPLETE);
}

void xtr1Login::OnCancelClick(wxCommandEvent &) { EndModal(LOGIN_CANCELLED); }
