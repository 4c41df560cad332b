// The handler of the running archive download: it turns the kit's transfer
// events and the install's own commands into steps of the install, and the
// accessors of the install's transfer state.
#pragma once

#include <wx/event.h>

#include <memory>

#include "wx_curl_events.h"
#include "wx_curl_thread.h"

class ChartInstall;
class PrivateFile;

// The command the install receives when an archive has arrived.
constexpr int ID_CMD_ARCHIVE_DONE = 7786;
// The command that starts a download queue.
constexpr int ID_CMD_QUEUE_START = 7787;
// The command that writes an install's last steps once every archive is in.
constexpr int ID_CMD_FINISH = 7788;

class DownloadEvtHandler : public wxEvtHandler {
 public:
  explicit DownloadEvtHandler(ChartInstall &install);

  void onBegin(wxCurlBeginPerformEvent &event);
  void onProgress(wxCurlDownloadEvent &event);
  void onEnd(wxCurlEndPerformEvent &event);

 private:
  ChartInstall &m_install;
};

// The living install's running transfer, its output file, the id of the
// transfer started last (events of any other are stale), the command posted
// when a transfer ends (0 once the page has been closed), the progress
// line's prefix, and the handler the kit's events go to.
std::unique_ptr<wxCurlDownloadThread> &g_downloadThread();
std::unique_ptr<PrivateFile> &g_downloadOutput();
int &g_downloadTransferId();
int &g_downloadCompletionId();
wxString &g_downloadPrefix();
DownloadEvtHandler *g_downloadHandler();

// The status line of a progress event: the prefix (or "Downloaded:  "),
// the sizes in decimal megabytes, and the speed text.
wxString formatDownloadProgress(const wxString &prefix, double received, double total,
                                const wxString &speedText);
// The gauge's value for a progress event; -1 while the total is unknown.
int downloadGaugeValue(double received, double total);
