// The chart shop's page in the host's options dialog: the account's chart
// sets, the refresh, install and cancel buttons, and the progress line.
#pragma once

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <vector>

#include "chart_set_list.h"
#include "in_progress_indicator.h"
#include "install_observer.h"
#include "itemChart.h"
#include "thumbnail_fetcher.h"

class shopPanel : public wxPanel, public InstallObserver {
 public:
  shopPanel(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
  ~shopPanel() override;

  void stopBusyIndicator();
  void setGauge(int value);
  void setStatusText(const wxString &text);

  void installStatus(const wxString &text) override { setStatusText(text); }
  void installGauge(int percent) override { setGauge(percent); }
  void installBytes(double received, double total) override;
  void installStepped() override { updateActionControls(); }
  void installEnded() override;

  // Labels, shows and enables the buttons for the selection and for the
  // running install, if any.
  void updateActionControls();
  // Rebuilds the chart-set panels.
  void updateChartList(bool fetchThumbnails);

  void startBusyIndicator();

  void onRefreshButton(wxCommandEvent &event);
  void onInstallButton(wxCommandEvent &event);
  bool doShopLogin();
  // The chart set of the selected row, or null.
  itemChartPtr selectedChart() const;

  // "Cancel Operation" and the host closing its options page: both go to
  // the running install.
  void cancelDownload(wxCommandEvent &event);
  void stopShopOperations();

  wxButton *refreshButton = nullptr;
  chartSetList *chartList = nullptr;
  wxButton *installButton = nullptr;
  wxButton *cancelButton = nullptr;
  wxStaticText *statusText = nullptr;
  InProgressIndicator *busyIndicator = nullptr;

 private:
  void createControls();
  void selectionChanged();
  void thumbnailArrived(const itemChartPtr &chart);

  ThumbnailFetcher m_thumbnails;
};
