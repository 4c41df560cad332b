// The one install or update of the plug-in: its state (install_states.h),
// the download queue, the running transfer (thread, output file, event
// handler), retries, unpacking within the set's bounds, the last steps, and
// taking back what a run that did not complete placed. The shop page starts
// and cancels it and observes it through the observer it hands over, so the
// page may go at any moment.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <memory>

#include "archive_download.h"
#include "download_events.h"
#include "install_observer.h"
#include "install_states.h"
#include "itemChart.h"
#include "placed_paths.h"
#include "private_files.h"
#include "wx_curl_thread.h"

class ChartInstall {
 public:
  // chartInstall() reaches the new install until it goes; one lives at a
  // time, and the shop's model outlives it.
  ChartInstall();
  // A run still going ends as a closed page ends it.
  ~ChartInstall();
  ChartInstall(const ChartInstall &) = delete;
  ChartInstall &operator=(const ChartInstall &) = delete;

  // The page that watches, or null once it has gone (which stops the run
  // as pageClosed does).
  void observe(InstallObserver *observer);
  bool observedBy(const InstallObserver *observer) const;

  // The install button: an operation runs from here until it ends, and no
  // second one starts meanwhile. False while one runs.
  bool begin();
  bool running() const { return m_state != InstallState::Idle; }
  InstallState state() const { return m_state; }
  // The user chose no folder: "Status:  Cancelled." and the operation ends.
  void declineFolder();

  // The index, when it has to be fetched, is fetched over `parent`.
  void startInstall(const itemChartPtr &chart, wxWindow *parent);
  void startUpdate(const itemChartPtr &chart);
  // "Cancel Operation", in any state.
  void cancelDownload();
  // The host closes its options page, or the page is destroyed: the run
  // stops as a cancel does, without a message box.
  void stopShopOperations();
  void pageClosed();

  // The handlers of the transfer events and of the install's commands.
  void onProgress(wxCurlDownloadEvent &event);
  void onEnd(wxCurlEndPerformEvent &event);
  void onQueueStart();
  void onArchiveDownloaded();
  void onFinishStep();

  // The running transfer's state, which the g_download* accessors reach.
  std::unique_ptr<wxCurlDownloadThread> thread;
  std::unique_ptr<PrivateFile> output;
  int transferId = 0;
  int completionId = 0;
  wxString downloadPrefix;
  DownloadEvtHandler handler;

 private:
  void feed(InstallEvent event);
  void act(InstallAction action);
  void startDownloadQueue(const itemChartPtr &chart, const wxArrayString &urls);
  void skipInstalledArchivesStep(itemChart &chart);
  // Feeds the step that follows an installed archive: the next download or
  // the finish.
  void nextArchiveOrFinish(InstallEvent whenMore);
  void downloadCurrentArchive();
  void unpackArchive();
  void finishInstall();
  void endFailed();
  void endCancelled();
  // Takes back what the run placed and the chart set's record.
  void undoRun(itemChart &chart);
  void fail(const wxString &status);
  bool writeLastSteps(itemChart &chart, wxString &failedPath) const;
  void registerChartDirectory(const wxString &chartDir);
  void rememberRecordedState(const itemChart &chart);
  void restoreRecordedState(itemChart &chart) const;
  // Ends and joins the running transfer, if any; its late events are stale.
  void stopTransfer();
  // Ends and joins the running transfer, if any, and gives the next one its id.
  int nextTransfer();
  void postCommand(int id);
  void endOperation();
  void dropArchive(itemChart &chart);

  void showStatus(const wxString &text) const;
  void showGauge(int value) const;
  void showStepped() const;

  InstallState m_state = InstallState::Idle;
  InstallObserver *m_observer = nullptr;
  // The page closed during the run: it ends without a message box.
  bool m_silent = false;
  bool m_transferRefused = false;
  int m_retryCount = 0;
  wxString m_failStatus;
  PlacedPaths m_placed;
  // What the chart set had recorded when its operation started.
  wxString m_recordedLocation;
  wxString m_recordedChartDir;
  bool m_recordedUpdate = false;
  // The file of the archive being fetched, kept across its retries.
  std::unique_ptr<ArchiveDownload> m_archive;
};

// The living install, or null: the plug-in holds one from Init to DeInit.
ChartInstall *livingInstall();
// The living install; must not be called without one.
ChartInstall &chartInstall();
