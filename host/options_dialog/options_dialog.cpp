/*
 * Builds a notebook of notebooks: an outer tab per section, each holding an inner notebook that
 * addPage finds by section id and fills. The constructor publishes the dialog in a file-wide
 * pointer, which current() hands out until that dialog is destroyed.
 */
#include "options_dialog.h"

#include <wx/sizer.h>

namespace kavhost {

namespace {

OptionsDialog *g_currentOptionsDialog = nullptr;

struct Section {
  OptionsParentPI id;
  const char *title;
};

constexpr Section kSections[] = {
    {PI_OPTIONS_PARENT_DISPLAY, "Display"},   {PI_OPTIONS_PARENT_CONNECTIONS, "Connections"},
    {PI_OPTIONS_PARENT_CHARTS, "Charts"},     {PI_OPTIONS_PARENT_SHIPS, "Ships"},
    {PI_OPTIONS_PARENT_UI, "User Interface"}, {PI_OPTIONS_PARENT_PLUGINS, "Plugins"},
};

}  // namespace

OptionsDialog::OptionsDialog(wxWindow *parent)
    : wxDialog(parent, wxID_ANY, "Options", wxDefaultPosition, wxSize(900, 820),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "kavhostOptions") {
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *tabs = new wxNotebook(this, wxID_ANY);
  for (const Section &section : kSections) {
    auto *pages = new wxNotebook(tabs, wxID_ANY);
    // The third argument selects the tab, so the dialog opens on Charts although it is not first
    // in the table.
    tabs->AddPage(pages, section.title, section.id == PI_OPTIONS_PARENT_CHARTS);
    m_sections[section.id] = pages;
  }
  sizer->Add(tabs, 1, wxEXPAND | wxALL, 4);
  sizer->Add(CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 4);
  SetSizer(sizer);
  g_currentOptionsDialog = this;
}

OptionsDialog::~OptionsDialog() {
  // A newer dialog may have taken the pointer; destroying the older one must not clear it.
  if (g_currentOptionsDialog == this) g_currentOptionsDialog = nullptr;
}

OptionsDialog *OptionsDialog::current() { return g_currentOptionsDialog; }

wxScrolledWindow *OptionsDialog::addPage(OptionsParentPI section, const wxString &title) {
  auto it = m_sections.find(section);
  if (it == m_sections.end()) return nullptr;
  // The section's notebook is the parent, so the page is destroyed with the dialog.
  auto *page = new wxScrolledWindow(it->second, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxVSCROLL | wxTAB_TRAVERSAL, title);
  page->SetScrollRate(5, 5);
  it->second->AddPage(page, title, true);
  return page;
}

}  // namespace kavhost
