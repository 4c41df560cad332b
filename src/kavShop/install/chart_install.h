// The one install or update of the plug-in: its download queue, the running
// transfer (thread, output file, event handler), the retry and cancel state,
// unpacking and the last steps. The shop page starts and cancels it and
// observes it only through g_shopPanel, so the page may go at any moment.
#pragma once

#include <wx/string.h>

#include <memory>

#include "download_events.h"
#include "itemChart.h"
#include "private_files.h"
#include "wx_curl_thread.h"

class ChartInstall {
 public:
  ChartInstall();
  ~ChartInstall();
  ChartInstall(const ChartInstall &) = delete;
  ChartInstall &operator=(const ChartInstall &) = delete;

  // The install button: an operation runs from here until it ends, and no
  // second one starts meanwhile. False while one runs.
  bool begin();
  bool running() const { return m_running; }
  // The user chose no folder: "Status:  Cancelled." and the operation ends.
  void declineFolder();

  void startInstall(const itemChartPtr &chart);
  void startUpdate(const itemChartPtr &chart);
  // "Cancel Operation": stops the running transfer.
  void cancelDownload();
  // The host closes its options page: the running transfer stops and
  // nothing more is posted.
  void stopShopOperations();
  // The page is destroyed: as stopShopOperations, without touching it.
  void pageClosed();

  // The handlers of the transfer events and of the two commands.
  void onProgress(wxCurlDownloadEvent &event);
  void onEnd(wxCurlEndPerformEvent &event);
  void onQueueStart();
  void onArchiveDownloaded();

  // The state the Part's globals name.
  std::unique_ptr<wxCurlDownloadThread> thread;
  std::unique_ptr<PrivateFile> output;
  int transferId = 0;
  int completionId = 0;
  wxString downloadPrefix;
  DownloadEvtHandler handler;

 private:
  void startDownloadQueue(const itemChartPtr &chart, const wxArrayString &urls);
  void skipInstalledArchivesStep(itemChart &chart);
  void downloadNextArchive(itemChart &chart, int retries);
  void archiveFailed(itemChart &chart, const wxString &status);
  void finishInstall(itemChart &chart);
  bool writeLastSteps(itemChart &chart, wxString &failedPath) const;
  void registerChartDirectory(const wxString &chartDir);
  void rememberRecordedState(const itemChart &chart);
  void restoreRecordedState(itemChart &chart) const;
  void abortRunningDownload();
  // Ends and joins the running transfer, if any, and gives the next one its id.
  int nextTransfer();
  void postCommand(int id);
  // The operation has ended: the page shows the buttons the selection wants.
  void endOperation();
  void dropArchive(itemChart &chart);

  bool m_running = false;
  bool m_downloadActive = false;
  bool m_cancelRequested = false;
  bool m_transferRefused = false;
  int m_retryCount = 0;
  long m_lastStatusSecond = -1;
  // What the chart set had recorded when its operation started.
  wxString m_recordedLocation;
  wxString m_recordedChartDir;
  bool m_recordedUpdate = false;
};

// The plug-in's install.
ChartInstall &chartInstall();
