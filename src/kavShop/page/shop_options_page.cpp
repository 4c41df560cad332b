#include "shop_options_page.h"

#include <wx/log.h>
#include <wx/sizer.h>

#include "kav_catalogue.h"
#include "ocpn_plugin.h"
#include "chart_install.h"
#include "shop_panel.h"

namespace {
constexpr long kPanelStyle = 0x80000;  // tab traversal
constexpr int kPanelFlags = 0x20F0;    // expand, border on all sides
}  // namespace

shopPanel *setupShopOptionsPage() {
  wxScrolledWindow *page = AddOptionsPage(PI_OPTIONS_PARENT_CHARTS, kavTr("Quorel Charts"));
  if (!page) {
    wxLogMessage("Error: kav_pi::OnSetupOptions AddOptionsPage failed!");
    return nullptr;
  }
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  page->SetSizer(sizer);
  auto *panel = new shopPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle);
  page->InvalidateBestSize();
  panel->InvalidateBestSize();
  sizer->Add(panel, 1, kPanelFlags, 0);
  page->Layout();
  panel->FitInside();
  return panel;
}

// The host may destroy its dialog, and the page with it, before it calls
// this; only the page the install still reports to is stopped.
void closeShopOptionsPage(shopPanel *page) {
  ChartInstall *install = livingInstall();
  if (page && install && install->observedBy(page)) page->stopShopOperations();
}
