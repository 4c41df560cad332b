/*
 * Builds the shop page and connects its buttons to the login, the chart-list refresh and the
 * install. A refresh logs in, fetches the list, checks for updates and then rebuilds the rows; the
 * install button hands the selected chart set to the shared chartInstall(), where the page
 * registers itself as observer. updateChartList copies the global chart sets into the list, and
 * updateActionControls derives the buttons from the selection and from whether an install is
 * running.
 */
#include "shop_panel.h"

#include <wx/app.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "account_client.h"
#include "chart_install.h"
#include "kav_catalogue.h"
#include "ocpn_plugin.h"
#include "shop_config.h"
#include "shop_model.h"
#include "update_check.h"
#include "xtr1_login.h"

namespace {

constexpr int ID_INSTALL_BUTTON = 7783;
// The account service's status for a login it does not know.
constexpr int kLoginRefused = 403;

// Lets waiting events run, so that a new status text is painted before a blocking call. Handlers
// of other waiting events can run here too. The argument makes a nested call return quietly
// instead of raising an error.
void yieldOnce() {
  if (wxTheApp) wxTheApp->Yield(true);
}

}  // namespace

shopPanel::shopPanel(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size,
                     long style)
    : wxPanel(parent, id, pos, size, style),
      m_thumbnails([this](const itemChartPtr &chart) { thumbnailArrived(chart); }) {
  loadShopConfig();
  // An install still running for an earlier page goes on and shows here.
  chartInstall().observe(this);
  createControls();
  // Caught on the panel by id, since a button's command event travels up through its parent
  // windows.
  Bind(wxEVT_BUTTON, &shopPanel::onInstallButton, this, ID_INSTALL_BUTTON);
  SetName("shopPanel");
  Layout();
  GetSizer()->Fit(this);
  updateChartList(false);
}

// The host may destroy its dialog after the plug-in's DeInit took the
// install away.
shopPanel::~shopPanel() {
  ChartInstall *install = livingInstall();
  // Another page may have registered since; only this page's own registration is withdrawn.
  if (install && install->observedBy(this)) install->observe(nullptr);
}

void shopPanel::createControls() {
  const int charHeight = GetCharHeight();
  auto *top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);

  const wxString header =
      kavTr("KAV Plugin") + kavTr(" [ Version: ") + shopModel().versionText + kavTr(" ]");
  top->Add(new wxStaticText(this, wxID_ANY, header), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  auto *charts = new wxStaticBoxSizer(wxVERTICAL, this, kavTr("My Charts"));
  charts->SetMinSize(-1, 16 * charHeight);
  top->Add(charts, 1, wxEXPAND | wxALL, 5);
  wxWindow *chartsBox = charts->GetStaticBox();
  // The controls of a group are children of its static box, not of the panel, so that the box does
  // not overlap them as a sibling.
  refreshButton = new wxButton(chartsBox, wxID_ANY, kavTr("Refresh Chart List"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "refreshButton");
  charts->Add(refreshButton, 0, wxALIGN_RIGHT | wxALL, 5);
  // Rows ask for their thumbnails when they are drawn: only those shown.
  chartList = new chartSetList(
      chartsBox, [this](int) { selectionChanged(); },
      [this](const itemChartPtr &chart) { m_thumbnails.request(chart); });
  // Room for three unselected rows of 5 text heights each.
  chartList->SetMinSize(wxSize(-1, 15 * charHeight));
  charts->Add(chartList, 1, wxEXPAND | wxALL, 5);

  auto *actions = new wxStaticBoxSizer(wxVERTICAL, this, kavTr("Actions"));
  top->Add(actions, 0, wxEXPAND | wxALL, 2);
  wxWindow *actionsBox = actions->GetStaticBox();
  auto *buttons = new wxFlexGridSizer(1, 2, 0, 0);
  actions->Add(buttons, 0, wxALL, 2);
  installButton =
      new wxButton(actionsBox, ID_INSTALL_BUTTON, kavTr("Install Selected Chart"),
                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "installButton");
  buttons->Add(installButton, 0, wxALL, 2);
  cancelButton = new wxButton(actionsBox, wxID_ANY, kavTr("Cancel Operation"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "cancelButton");
  buttons->Add(cancelButton, 0, wxALL, 2);
  // Without auto-resizing the label keeps the width the sizer gave it, however long the status
  // text becomes.
  statusText = new wxStaticText(actionsBox, wxID_ANY, kavTr("Status: Chart List Refresh required."),
                                wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE, "statusText");
  actions->Add(statusText, 0, wxEXPAND | wxALL, 2);
  busyIndicator =
      new InProgressIndicator(actionsBox, wxID_ANY, 100, wxDefaultPosition,
                              wxSize(12 * charHeight, charHeight), wxGA_HORIZONTAL, "inprogress");
  actions->Add(busyIndicator, 0, wxALL, 2);
  // The box's lower edge is drawn inside the area the sizer hands out, and the
  // toolkit draws a gauge's bar along the bottom of the gauge: without room
  // below it the bar sits on the edge and looks cut off.
  actions->AddSpacer(charHeight / 2);

  refreshButton->Bind(wxEVT_BUTTON, &shopPanel::onRefreshButton, this);
  cancelButton->Bind(wxEVT_BUTTON, &shopPanel::cancelDownload, this);
}

void shopPanel::stopBusyIndicator() { busyIndicator->Stop(); }

void shopPanel::startBusyIndicator() { busyIndicator->Start(); }

void shopPanel::setGauge(int value) { busyIndicator->SetValue(value); }

void shopPanel::setStatusText(const wxString &text) {
  statusText->SetLabel(text);
  // The tool tip holds the byte counts of a transfer and would not match the new text.
  statusText->UnsetToolTip();
  statusText->Refresh();
}

// The status line's tool tip gives the running transfer's exact bytes.
void shopPanel::installBytes(double received, double total) {
  // The counts come as doubles but are shown as whole bytes. With a total of 0 only the received
  // part appears: 1500 of 0 reads "1500 bytes".
  const auto whole = [](double bytes) { return static_cast<long long>(bytes); };
  const wxString text =
      total > 0 ? wxString::Format(kavTr("%lld of %lld bytes"), whole(received), whole(total))
                : wxString::Format(kavTr("%lld bytes"), whole(received));
  statusText->SetToolTip(text);
}

void shopPanel::installEnded() {
  stopBusyIndicator();
  updateChartList(false);
}

void shopPanel::onRefreshButton(wxCommandEvent &) {
  // The refresh replaces chart sets and their index entries under a running install.
  if (chartInstall().running() || !doShopLogin()) return;
  setStatusText(kavTr("Contacting Quorel Charts server..."));
  startBusyIndicator();
  yieldOnce();
  int result;
  {
    // The block ends the busy cursor as soon as the fetch returns, before any result is shown.
    wxBusyCursor busy;
    result = getChartList(true);
  }
  stopBusyIndicator();
  setGauge(0);
  if (result == kLoginRefused) {
    setStatusText(kavTr("Status: Login refused: wrong e-mail address or password."));
    yieldOnce();
    return;
  }
  if (result != 0) {
    setStatusText(kavTr("Status: Communications error.") + wxString::Format(" { %d }", result));
    yieldOnce();
    return;
  }
  // Set only after a successful fetch. Until then getChartStatus reports STAT_REQUESTABLE for each
  // set, and no install button is offered.
  g_chartListRefreshed() = true;
  setStatusText(kavTr("Status: Checking for updates."));
  const int check = doUpdateCheck(this);
  if (check != 0) {
    setStatusText(kavTr("Status: Chartset index download failed.") +
                  wxString::Format(" { %d }", check));
    return;
  }
  setStatusText(kavTr("Status: Ready"));
  updateChartList(true);
  saveShopConfig();
}

// Only asks for the login and does not check it: wrong details show up later, as kLoginRefused
// from getChartList. Anything but LOGIN_OK leaves the stored user and password as they were.
bool shopPanel::doShopLogin() {
  xtr1Login login(nullptr, wxID_ANY, kavTr("OpenCPN Login"), wxDefaultPosition, wxSize(500, 200));
  login.emailCtrl->SetValue(g_loginUser());
  login.passwordCtrl->SetValue(g_loginPass());
  if (login.ShowModal() != xtr1Login::LOGIN_OK) {
    setStatusText(kavTr("Invalid Login."));
    yieldOnce();
    return false;
  }
  // Blanks at either end, as from pasting, are dropped from both fields.
  g_loginUser() = login.emailCtrl->GetValue().Strip(wxString::both);
  g_loginPass() = login.passwordCtrl->GetValue().Strip(wxString::both);
  return true;
}

// Null when no row is selected. The shared pointer keeps the set valid even if the list is rebuilt
// while the caller holds it.
itemChartPtr shopPanel::selectedChart() const {
  const int row = chartList->selectedRow();
  return row == wxNOT_FOUND ? nullptr : chartList->chartSet(static_cast<size_t>(row));
}

void shopPanel::onInstallButton(wxCommandEvent &) {
  itemChartPtr chart = selectedChart();
  if (!chart || chartInstall().running()) return;
  const int status = chart->getChartStatus();
  // A flagged update passes whatever the status. Otherwise the set must be ready for download or
  // current, the latter meaning a reinstall.
  if (!chart->updateAvailable && status != STAT_READY_DOWNLOAD && status != STAT_CURRENT) return;
  ChartInstall &install = chartInstall();
  // Each path after begin() ends in startUpdate, startInstall or declineFolder; keep that so when
  // adding a return.
  install.begin();
  // An update asks for no folder.
  if (chart->updateAvailable) {
    install.startUpdate(chart);
    return;
  }
  // The dialog opens at the set's own folder, else at the one chosen last for any set, else at the
  // data directory.
  wxString startDir = chart->installLocation;
  if (startDir.empty()) startDir = g_lastInstallDir();
  if (startDir.empty()) startDir = shopModel().dataDir;
  wxString chosen;
  // An acceptance without a folder would install below the file system's root.
  if (PlatformDirSelectorDialog(nullptr, &chosen, kavTr("Choose chart install location."),
                                startDir) == PI_DIR_SELECTOR_OK &&
      !chosen.empty()) {
    // Kept apart from installLocation, because getChartStatus takes a non-empty installLocation to
    // mean that the set is installed.
    chart->pendingInstallLocation = chosen;
    g_lastInstallDir() = chosen;
    install.startInstall(chart, this);
    return;
  }
  install.declineFolder();
}

void shopPanel::updateChartList(bool fetchThumbnails) {
  // Read before the rows are replaced; the selection is then found again by SKU, as the row number
  // may have changed.
  const itemChartPtr selected = selectedChart();
  // Comes before the new rows are set, because drawing them is what requests the thumbnails.
  if (fetchThumbnails) m_thumbnails.startRound();
  chartList->setChartSets(g_ChartArray(), selected ? selected->productSKU : wxString());
  Layout();
  // setChartSets does not report the selection it restores, so the buttons are brought up to date
  // here.
  updateActionControls();
  Refresh();
}

void shopPanel::thumbnailArrived(const itemChartPtr &chart) { chartList->refreshChartSet(chart); }

void shopPanel::selectionChanged() {
  updateActionControls();
  Layout();
  Refresh();
}

// While an install or update runs the install and refresh buttons stay
// disabled and Cancel stays shown, whatever is selected, so that no second
// one can start meanwhile.
void shopPanel::updateActionControls() {
  const bool installing = chartInstall().running();
  // Hidden first and shown again only with a label: with no selection, or for STAT_REQUESTABLE and
  // STAT_NONE, it stays hidden.
  installButton->Hide();
  installButton->Enable(!installing);
  refreshButton->Enable(!installing);
  if (const itemChartPtr selected = selectedChart()) {
    wxString label;
    switch (selected->getChartStatus()) {
      case STAT_READY_DOWNLOAD:
        label = kavTr("Install Selected Chartset");
        break;
      case STAT_CURRENT:
        label = kavTr("Reinstall Selected Chartset");
        break;
      case STAT_STALE:
        label = kavTr("Update Selected Chartset");
        break;
      default:
        break;
    }
    if (!label.empty()) {
      installButton->SetLabel(label);
      installButton->Show();
    }
  }
  cancelButton->SetLabel(kavTr("Cancel Operation"));
  cancelButton->Show(installing);
  // The labels differ in width and hidden buttons take no room, so the positions are worked out
  // again.
  Layout();
}

void shopPanel::cancelDownload(wxCommandEvent &) { chartInstall().cancelDownload(); }

void shopPanel::stopShopOperations() {
  m_thumbnails.stop();
  // If a row was selected, this calls selectionChanged, which sets the buttons while the install
  // may still be running.
  chartList->selectRow(wxNOT_FOUND);
  chartInstall().stopShopOperations();
  // Sets the buttons once more, now that the install has been told to stop, and starts no new
  // round of thumbnails.
  updateChartList(false);
}
