// The chart shop's page in the host's options dialog: the account's chart
// sets, the refresh, install and cancel buttons, and the progress line.
#pragma once

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <vector>

#include "chart_set_panel.h"
#include "in_progress_indicator.h"
#include "itemChart.h"
#include "shop_page_link.h"
#include "thumbnail_fetcher.h"

class shopPanel : public wxPanel, public ShopPageLink {
 public:
  shopPanel(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
  ~shopPanel() override;

  void stopBusyIndicator() override;
  void setGauge(int value) override;
  void setStatusText(const wxString &text) override;
  wxWindow *window() override { return this; }

  void startBusyIndicator();
  // Enabled unless an install or update runs.
  void updateRefreshButton() { refreshButton->Enable(!operationRunning); }
  // Queues a command for this page; it runs once the current event is done.
  void postCommand(int id);

  void onRefreshButton(wxCommandEvent &event);
  void onInstallButton(wxCommandEvent &event);
  bool doShopLogin();
  void updateChartList(bool fetchThumbnails);
  // A panel draws the chart set: its thumbnail is fetched if it may be.
  void thumbnailShown(const itemChartPtr &chart) { m_thumbnails.request(chart); }
  void updateActionControls();
  void selectChartPanel(chartSetPanel *panel);
  // A click on the selected panel: nothing is selected afterwards.
  void deselectChartPanel();

  // The install pipeline.
  void startInstall(const itemChartPtr &chart);
  void startUpdate(const itemChartPtr &chart);
  void startDownloadQueue(const itemChartPtr &chart, const wxArrayString &urls);
  void onQueueStart(wxCommandEvent &event);
  void skipInstalledArchivesStep(itemChart &chart);
  void downloadNextArchive(itemChart &chart, int retries);
  void onArchiveDownloaded(wxCommandEvent &event);
  void cancelDownload(wxCommandEvent &event);
  void stopShopOperations();

  wxButton *refreshButton = nullptr;
  wxScrolledWindow *chartScroller = nullptr;
  wxButton *installButton = nullptr;
  wxButton *cancelButton = nullptr;
  wxStaticText *statusText = nullptr;
  InProgressIndicator *busyIndicator = nullptr;
  std::vector<chartSetPanel *> chartPanels;
  chartSetPanel *selectedPanel = nullptr;
  bool downloadActive = false;
  bool cancelRequested = false;
  int retryCount = 0;
  // An install or update runs, from the install button until its end: the
  // install and refresh buttons stay disabled and Cancel stays shown,
  // whatever is selected, so that no second one can start meanwhile.
  bool operationRunning = false;

 private:
  void createControls();
  void relayoutList();
  // The operation has ended: the buttons are as the selection wants them.
  void endOperation();
  // The page after a stopped transfer: status OK, install possible again.
  void showReady();
  void finishInstall(itemChart &chart);
  void registerChartDirectory(const wxString &chartDir);
  void abortRunningDownload();

  void thumbnailArrived(const itemChartPtr &chart);

  wxBoxSizer *m_listSizer = nullptr;
  ThumbnailFetcher m_thumbnails;
};
