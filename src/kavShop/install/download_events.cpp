/*
 * Connects the transfer code to the living install. The accessors look the install up on each call
 * and hand out its own members, while the handler passes progress, end and command events to the
 * install it was built with. The two progress functions keep no state.
 */
#include "download_events.h"

#include "chart_install.h"
#include "kav_catalogue.h"

// These references point into the living install, so none may be kept past its end.
std::unique_ptr<wxCurlDownloadThread> &g_downloadThread() { return chartInstall().thread; }
std::unique_ptr<PrivateFile> &g_downloadOutput() { return chartInstall().output; }
int &g_downloadTransferId() { return chartInstall().transferId; }
int &g_downloadCompletionId() { return chartInstall().completionId; }
wxString &g_downloadPrefix() { return chartInstall().downloadPrefix; }
DownloadEvtHandler *g_downloadHandler() { return &chartInstall().handler; }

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
  // Guards the division below; the cast then drops the fraction, so 1 of 3 bytes gives 33.
  if (total <= 0) return -1;
  return static_cast<int>(received / total * 100);
}

DownloadEvtHandler::DownloadEvtHandler(ChartInstall &install) : m_install(install) {
  Bind(wxCURL_BEGIN_PERFORM_EVENT, &DownloadEvtHandler::onBegin, this);
  Bind(wxCURL_DOWNLOAD_EVENT, &DownloadEvtHandler::onProgress, this);
  Bind(wxCURL_END_PERFORM_EVENT, &DownloadEvtHandler::onEnd, this);
  // The install's commands travel as button events told apart by id alone, so a button event with
  // any other id reaches none of these three lambdas.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent &) { m_install.onArchiveDownloaded(); },
      ID_CMD_ARCHIVE_DONE);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent &) { m_install.onQueueStart(); }, ID_CMD_QUEUE_START);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent &) { m_install.onFinishStep(); }, ID_CMD_FINISH);
}

void DownloadEvtHandler::onBegin(wxCurlBeginPerformEvent &) {}

void DownloadEvtHandler::onProgress(wxCurlDownloadEvent &event) { m_install.onProgress(event); }

void DownloadEvtHandler::onEnd(wxCurlEndPerformEvent &event) { m_install.onEnd(event); }
