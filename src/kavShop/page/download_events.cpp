/*
 * Follows the one current archive download through globals shared with the page.
 * nextDownloadTransfer ends the previous thread and hands out a new id; progress and end events
 * with another id are dropped by the handler. Progress feeds the gauge and status line, while the
 * end event closes the output, removes the file of a failed transfer and posts the completion
 * command with which the page carries on.
 */
#include "download_events.h"

#include <wx/filefn.h>

#include <climits>
#include <ctime>

#include "kav_globals.h"
#include "shop_globals.h"
#include "shop_panel.h"

std::unique_ptr<wxCurlDownloadThread> g_downloadThread;
std::unique_ptr<wxFFileOutputStream> g_downloadOutput;
int g_downloadTransferId = 0;
int g_downloadCompletionId = 0;
wxString g_downloadPrefix;
DownloadEvtHandler *g_downloadHandler = nullptr;

namespace {
constexpr double kBytesPerMegabyte = 1000000.0;
}  // namespace

wxString formatDownloadProgress(const wxString &prefix, double received, double total,
                                const wxString &speedText) {
  const wxString lead = prefix.empty() ? kavTr("Downloaded:  ") : prefix;
  return lead +
         wxString::Format("(%6.1f MiB / %4.0f MiB)    ", received / kBytesPerMegabyte,
                          total / kBytesPerMegabyte) +
         speedText;
}

int downloadGaugeValue(double received, double total) {
  // Also keeps a zero total out of the division below. 30 of 120 bytes gives 25; fractions are cut
  // off.
  if (total <= 0) return -1;
  return static_cast<int>(received / total * 100);
}

// The order matters: the thread goes first because it writes into the stream and sends events to
// the handler, which is deleted last.
void releaseDownload() {
  if (g_downloadThread) g_downloadThread->Abort();
  g_downloadThread.reset();
  g_downloadOutput.reset();
  delete g_downloadHandler;
  g_downloadHandler = nullptr;
}

int nextDownloadTransfer() {
  if (g_downloadThread) g_downloadThread->Abort();
  g_downloadThread.reset();
  // A new number makes late events of the replaced transfer mismatch. INT_MAX wraps to 1, which
  // avoids signed overflow and keeps the initial 0 from being handed out.
  g_downloadTransferId = g_downloadTransferId < INT_MAX ? g_downloadTransferId + 1 : 1;
  return g_downloadTransferId;
}

DownloadEvtHandler::DownloadEvtHandler(shopPanel *page) : m_page(page) {
  Bind(wxCURL_BEGIN_PERFORM_EVENT, &DownloadEvtHandler::onBegin, this);
  Bind(wxCURL_DOWNLOAD_EVENT, &DownloadEvtHandler::onProgress, this);
  Bind(wxCURL_END_PERFORM_EVENT, &DownloadEvtHandler::onEnd, this);
}

void DownloadEvtHandler::onBegin(wxCurlBeginPerformEvent &) {}

void DownloadEvtHandler::onProgress(wxCurlDownloadEvent &event) {
  if (event.GetId() != g_downloadTransferId) return;
  const int gauge = downloadGaugeValue(event.GetDownloadedBytes(), event.GetTotalBytes());
  if (gauge >= 0) m_page->setGauge(gauge);
  const long second = static_cast<long>(std::time(nullptr));
  // The gauge moves with each event that has a known total, the text at most once per clock
  // second; the initial -1 lets the first event through.
  if (second == m_lastStatusSecond) return;
  m_lastStatusSecond = second;
  m_page->setStatusText(formatDownloadProgress(g_downloadPrefix, event.GetDownloadedBytes(),
                                               event.GetTotalBytes(),
                                               event.GetHumanReadableSpeed()));
}

void DownloadEvtHandler::onEnd(wxCurlEndPerformEvent &event) {
  // The late end of a transfer that has been replaced: that one is joined,
  // and the stream and chart set here belong to the current one.
  if (event.GetId() != g_downloadTransferId) return;
  m_page->setGauge(100);
  m_page->setStatusText(wxEmptyString);
  m_page->setStatusText(kavTr("Status: OK"));
  m_page->updateRefreshButton();
  // The thread is joined before its stream is closed.
  if (!m_page->cancelRequested) {
    if (g_downloadThread) g_downloadThread->Wait();
    g_downloadThread.reset();
  } else if (m_page->selectedPanel) {
    m_page->selectedPanel->chartSet()->downloadFile.clear();
  }
  if (g_downloadOutput) g_downloadOutput->Close();
  g_downloadOutput.reset();
  // A transfer that failed or was cut must not be unpacked as if complete:
  // without its file the archive counts as failed and is fetched again.
  if (!event.IsSuccessful() && !event.IsAborted() && g_activeChart)
    wxRemoveFile(g_activeChart->downloadFile);
  // Posted after success, failure and abort alike, so the receiver has to find out the outcome
  // itself; the output is already closed by then.
  if (g_downloadCompletionId != 0) m_page->postCommand(g_downloadCompletionId);
}
