// The running archive download: its thread, its output file, and the handler
// that turns the kit's transfer events into progress on the shop page.
#pragma once

#include <wx/event.h>
#include <wx/wfstream.h>

#include <memory>

#include "wx_curl_events.h"
#include "wx_curl_thread.h"

class shopPanel;

// The command the shop page receives when an archive has arrived.
constexpr int ID_CMD_ARCHIVE_DONE = 7786;
// The command that starts a download queue.
constexpr int ID_CMD_QUEUE_START = 7787;

extern std::unique_ptr<wxCurlDownloadThread> g_downloadThread;
extern std::unique_ptr<wxFFileOutputStream> g_downloadOutput;
// The id of the transfer started last; events of any other are stale.
extern int g_downloadTransferId;
// The command posted when a transfer ends; 0 once the page has been closed.
extern int g_downloadCompletionId;
// The progress line's prefix of the running archive download.
extern wxString g_downloadPrefix;

class DownloadEvtHandler : public wxEvtHandler {
 public:
  explicit DownloadEvtHandler(shopPanel *page);

  void onBegin(wxCurlBeginPerformEvent &event);
  void onProgress(wxCurlDownloadEvent &event);
  void onEnd(wxCurlEndPerformEvent &event);

 private:
  shopPanel *m_page;
  long m_lastStatusSecond = -1;
};

extern DownloadEvtHandler *g_downloadHandler;

// Ends a running transfer and drops its output file and its event handler,
// so that nothing more reaches the page the handler served.
void releaseDownload();

// Ends and joins the running transfer, if any, and gives the next one its
// id; afterwards no thread writes into the output stream.
int nextDownloadTransfer();

// The status line of a progress event: the prefix (or "Downloaded:  "),
// the sizes in decimal megabytes, and the speed text.
wxString formatDownloadProgress(const wxString &prefix, double received, double total,
                                const wxString &speedText);
// The gauge's value for a progress event; -1 while the total is unknown.
int downloadGaugeValue(double received, double total);
