// The install pipeline: index, download queue, archive downloads on the
// kit's thread, unpacking, the last steps and registration with the host.
#include "chart_install.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <climits>
#include <ctime>

#include "chart_folder.h"
#include "index_file.h"
#include "kav_globals.h"
#include "ocpn_plugin.h"
#include "shop_config.h"
#include "shop_globals.h"
#include "shop_page_link.h"
#include "shop_paths.h"
#include "shop_settings.h"
#include "url_encoding.h"
#include "zip_extract.h"

namespace {

constexpr int kMaxArchiveRetries = 3;
// A real link does not fall under this for the stall time; a vendor that
// trickles a few bytes a second does.
constexpr long kArchiveStallBytesPerSecond = 1024;
constexpr mode_t kArchiveMode = 0600;
constexpr mode_t kChartFileMode = 0644;

// The file name of the URL's path without its extension.
wxString urlBaseName(const wxString &url) { return wxFileName(urlFileName(url)).GetName(); }

wxString sep() { return wxString(wxFileName::GetPathSeparator()); }

wxArrayString archiveURLs(const wxString &baseURL, const wxArrayString &names) {
  wxArrayString urls;
  // Archive names come percent-encoded where the vendor saw the need.
  for (const wxString &name : names)
    urls.Add(baseURL + encodePathSegment(name, PercentSigns::AlreadyEncoded));
  return urls;
}

void showStatus(const wxString &text) {
  if (g_shopPanel) g_shopPanel->setStatusText(text);
}

void showGauge(int value) {
  if (g_shopPanel) g_shopPanel->setGauge(value);
}

void logWriteFailure(const wxString &path) { wxLogError("Can not write file '%s'.", path); }

}  // namespace

ChartInstall &chartInstall() {
  static ChartInstall install;
  return install;
}

ChartInstall::ChartInstall() : handler(*this) {}

ChartInstall::~ChartInstall() {
  thread.reset();
  output.reset();
}

bool ChartInstall::begin() {
  if (m_running) return false;
  m_running = true;
  if (g_shopPanel) g_shopPanel->updateActionControls();
  return true;
}

void ChartInstall::declineFolder() {
  showStatus(kavTr("Status:  Cancelled."));
  endOperation();
}

void ChartInstall::rememberRecordedState(const itemChart &chart) {
  m_recordedLocation = chart.installLocation;
  m_recordedChartDir = chart.chartDir;
  m_recordedUpdate = chart.updateAvailable;
}

void ChartInstall::restoreRecordedState(itemChart &chart) const {
  chart.installLocation = m_recordedLocation;
  chart.chartDir = m_recordedChartDir;
  chart.updateAvailable = m_recordedUpdate;
}

void ChartInstall::startInstall(const itemChartPtr &shared) {
  itemChart &chart = *shared;
  rememberRecordedState(chart);
  if (chart.indexEntries.empty() && !chart.indexURL.empty()) fetchIndexFile(chart);
  chart.skipInstalledArchives = true;
  chart.installLocation.clear();
  wxArrayString names;
  for (const auto &entry : chart.indexEntries) names.Add(entry->archiveName);
  startDownloadQueue(shared, archiveURLs(chart.baseURL, names));
}

void ChartInstall::startUpdate(const itemChartPtr &shared) {
  itemChart &chart = *shared;
  if (!acceptChartFolder(chart)) {
    showStatus(kavTr("Status: Chart folder not found; reinstall the chart set."));
    endOperation();
    return;
  }
  rememberRecordedState(chart);
  for (const wxString &name : chart.chartsToRemove) {
    const wxString stem = chart.chartDir + sep() + wxFileName(name).GetName();
    for (const char *ext : {".BAP", ".BSB"}) {
      if (wxFileExists(stem + ext)) wxRemoveFile(stem + ext);
    }
  }
  chart.skipInstalledArchives = false;
  const wxArrayString urls = archiveURLs(chart.baseURL, chart.archivesToFetch);
  if (!chart.installLocation.empty()) {
    chart.pendingInstallLocation = chart.installLocation;
    startDownloadQueue(shared, urls);
    return;
  }
  const wxString startDir = g_lastInstallDir.empty() ? g_privateDataDir : g_lastInstallDir;
  wxDirDialog chooser(nullptr, kavTr("Choose chart install location."), startDir);
  if (chooser.ShowModal() == wxID_OK && !chooser.GetPath().empty()) {
    chart.pendingInstallLocation = chooser.GetPath();
    g_lastInstallDir = chooser.GetPath();
    startDownloadQueue(shared, urls);
    return;
  }
  declineFolder();
}

void ChartInstall::startDownloadQueue(const itemChartPtr &chart, const wxArrayString &urls) {
  chart->downloadQueue = urls;
  chart->downloadIndex = 0;
  chart->installLocation.clear();
  g_activeChart = chart;
  postCommand(ID_CMD_QUEUE_START);
}

void ChartInstall::onQueueStart() {
  // The page may have gone while a dialog of the start was open.
  if (!g_activeChart || !m_running) return;
  itemChart &chart = *g_activeChart;
  m_downloadActive = true;
  m_cancelRequested = false;
  if (chart.downloadIndex < chart.downloadQueue.size()) {
    if (chart.skipInstalledArchives) skipInstalledArchivesStep(chart);
    downloadNextArchive(chart, 0);
    return;
  }
  showStatus(kavTr("Status: Error parsing index.xml."));
  endOperation();
}

void ChartInstall::skipInstalledArchivesStep(itemChart &chart) {
  while (chart.downloadIndex < chart.downloadQueue.size()) {
    wxString name = urlBaseName(chart.downloadQueue[chart.downloadIndex]);
    name.Replace("%27", "'");
    name.Replace("%28", "(");
    name.Replace("%29", ")");
    const wxString chartFile =
        chart.pendingInstallLocation + sep() + chart.chartSetCode + sep() + name + ".BAP";
    if (!wxFileExists(chartFile)) return;
    ++chart.downloadIndex;
  }
}

void ChartInstall::downloadNextArchive(itemChart &chart, int retries) {
  if (chart.downloadIndex >= chart.downloadQueue.size()) {
    finishInstall(chart);
    return;
  }
  m_downloadActive = true;
  m_cancelRequested = false;
  m_transferRefused = false;
  const bool tempReady = ensureDirectory(shopTempDir());
  const wxString url = chart.downloadQueue[chart.downloadIndex];
  const wxString baseName = urlBaseName(url);
  chart.downloadFile = shopTempDir() + baseName + ".BZB";
  m_retryCount = retries;
  downloadPrefix = kavTr("Downloading chart:") + " " + baseName + " " +
                   wxString::Format("(%d/%d) ", chart.downloadIndex + 1,
                                    static_cast<int>(chart.downloadQueue.size()));
  if (g_shopPanel) g_shopPanel->updateActionControls();
  const int id = nextTransfer();
  const ShopSettings settings = readShopSettings();
  if (tempReady) output = std::make_unique<PrivateFile>(chart.downloadFile, kArchiveMode);
  completionId = ID_CMD_ARCHIVE_DONE;
  thread = std::make_unique<wxCurlDownloadThread>(&handler, id);
  thread->SetURL(url);
  thread->SetCABundle(settings.caBundle);
  thread->SetStallTimeout(settings.archiveStallSeconds, kArchiveStallBytesPerSecond);
  thread->SetMaxBytes(settings.archiveLimitBytes);
  thread->SetOutputStream(output.get());
  if (!output || !output->IsOk() || !thread->Download()) {
    // No transfer runs, so no end event comes: take the failed-archive path now.
    thread.reset();
    output.reset();
    postCommand(ID_CMD_ARCHIVE_DONE);
  }
}

void ChartInstall::onProgress(wxCurlDownloadEvent &event) {
  if (event.GetId() != transferId || !g_shopPanel) return;
  const int gauge = downloadGaugeValue(event.GetDownloadedBytes(), event.GetTotalBytes());
  if (gauge >= 0) showGauge(gauge);
  const long second = static_cast<long>(std::time(nullptr));
  if (second == m_lastStatusSecond) return;
  m_lastStatusSecond = second;
  showStatus(formatDownloadProgress(downloadPrefix, event.GetDownloadedBytes(),
                                    event.GetTotalBytes(), event.GetHumanReadableSpeed()));
}

void ChartInstall::onEnd(wxCurlEndPerformEvent &event) {
  // The late end of a transfer that has been replaced: that one is joined,
  // and the stream and chart set here belong to the current one.
  if (event.GetId() != transferId) return;
  // A cancelled transfer's page already shows the cancel.
  if (!m_cancelRequested) {
    showGauge(100);
    showStatus(wxEmptyString);
    showStatus(kavTr("Status: OK"));
  }
  // The thread is joined before its stream is closed.
  if (!m_cancelRequested) {
    if (thread) thread->Wait();
    thread.reset();
  } else if (g_activeChart) {
    dropArchive(*g_activeChart);
    g_activeChart->downloadFile.clear();
  }
  // Only a whole transfer takes the archive's name: anything less, or a
  // file that could not be written whole, leaves no archive to unpack.
  const bool kept = output && event.IsSuccessful() && !event.IsAborted() && !m_cancelRequested &&
                    output->commit();
  output.reset();
  if (!kept && g_activeChart) dropArchive(*g_activeChart);
  m_transferRefused = event.IsTooLarge();
  if (completionId != 0) postCommand(completionId);
}

void ChartInstall::onArchiveDownloaded() {
  if (!g_activeChart || !m_downloadActive) return;
  // Held here: the unpacking lets events run, and a refresh or a new page
  // may drop the chart set from the list meanwhile.
  const itemChartPtr active = g_activeChart;
  itemChart &chart = *active;
  m_downloadActive = false;
  if (m_cancelRequested) {
    m_cancelRequested = false;
    dropArchive(chart);
    showGauge(0);
    showStatus(kavTr("Status:  Cancelled."));
    OCPNMessageBox_PlugIn(nullptr, kavTr("Chart download cancelled."), kavTr("kav_pi Message"),
                          wxOK);
    endOperation();
    return;
  }
  if (m_transferRefused) {
    wxLogError("Can not download file '%s': it is larger than the archive limit.",
               chart.downloadQueue[chart.downloadIndex]);
    archiveFailed(chart, kavTr("Status: Chart archive refused."));
    return;
  }
  showStatus(kavTr("Processing chart..."));
  const wxString targetDir = chart.pendingInstallLocation + sep() + chart.chartSetCode;
  UnpackRequest request;
  request.fileStarted = [](const wxString &fileName, size_t, size_t) {
    showStatus(kavTr("Unzipping chart files...") + fileName);
    // The page stays live while an archive unpacks.
    if (wxTheApp) wxTheApp->Yield(true);
  };
  const UnzipOutcome outcome =
      unzipArchive(chart.downloadFile, targetDir, readShopSettings().unpackThreads, request);
  dropArchive(chart);
  // The page was closed while the unpacking let events run: abandoned.
  if (!m_running || g_activeChart != active) return;
  if (outcome == UnzipOutcome::Installed) {
    ++chart.downloadIndex;
    if (chart.skipInstalledArchives) skipInstalledArchivesStep(chart);
    downloadNextArchive(chart, 0);
    return;
  }
  if (outcome == UnzipOutcome::Refused) {
    archiveFailed(chart, kavTr("Status: Chart archive refused."));
    return;
  }
  if (++m_retryCount > kMaxArchiveRetries) {
    archiveFailed(chart, kavTr("Status: BZB download FAILED after retry."));
    return;
  }
  downloadNextArchive(chart, m_retryCount);
}

void ChartInstall::archiveFailed(itemChart &chart, const wxString &status) {
  showStatus(status + "  [" + chart.downloadFile + "]");
  endOperation();
}

void ChartInstall::dropArchive(itemChart &chart) {
  if (!chart.downloadFile.empty() && wxFileExists(chart.downloadFile))
    wxRemoveFile(chart.downloadFile);
}

bool ChartInstall::writeLastSteps(itemChart &chart, wxString &failedPath) const {
  failedPath = chart.chartDir;
  if (!makeChartFolder(chart.chartDir)) return false;
  failedPath = chart.chartDir + sep() + "chartInfo.txt";
  const std::string info = ("productSKU=" + chart.productSKU + "\n").utf8_string();
  if (!writePrivateFile(failedPath, info, kChartFileMode)) return false;
  if (chart.localIndexFile.empty()) return true;
  failedPath = chart.chartDir + sep() + "index.xml";
  if (!copyPrivateFile(chart.localIndexFile, failedPath, kChartFileMode)) return false;
  wxRemoveFile(chart.localIndexFile);
  return true;
}

// The last steps are checked and the configuration saved before the install
// counts as complete: a disk that fills here must not leave a chart set
// recorded as up to date with an empty index.
void ChartInstall::finishInstall(itemChart &chart) {
  chart.installLocation = chart.pendingInstallLocation;
  chart.chartDir = chart.installLocation + sep() + chart.chartSetCode;
  chart.updateAvailable = false;
  wxString failedPath;
  const bool written = writeLastSteps(chart, failedPath);
  if (!written) logWriteFailure(failedPath);
  if (!written || !saveShopConfig()) {
    if (written) {
      failedPath = kavTr("configuration");
      wxLogError("Can not save the configuration.");
    }
    restoreRecordedState(chart);
    saveShopConfig();
    downloadPrefix.clear();
    showGauge(0);
    if (g_shopPanel) g_shopPanel->stopBusyIndicator();
    showStatus(kavTr("Status: Chart installation FAILED.") + "  [" + failedPath + "]");
    endOperation();
    return;
  }
  registerChartDirectory(chart.chartDir);
  downloadPrefix.clear();
  showStatus(kavTr("Status: Ready"));
  showGauge(0);
  if (g_shopPanel) g_shopPanel->stopBusyIndicator();
  OCPNMessageBox_PlugIn(nullptr, kavTr("Chart installation complete."), kavTr("kav_pi Message"),
                        wxOK);
  endOperation();
  g_activeChart.reset();
}

void ChartInstall::registerChartDirectory(const wxString &chartDir) {
  const wxArrayString known = GetChartDBDirArrayString();
  bool listed = false;
  for (const wxString &dir : known) listed = listed || isSameOrBelow(dir, chartDir);
  if (!listed) {
    wxString path = chartDir;
    AddChartDirectory(path);
  }
  ForceChartDBUpdate();
}

void ChartInstall::abortRunningDownload() {
  if (!thread) return;
  m_cancelRequested = true;
  thread->Abort();
  thread.reset();
}

int ChartInstall::nextTransfer() {
  if (thread) thread->Abort();
  thread.reset();
  output.reset();
  handler.connect();
  transferId = transferId < INT_MAX ? transferId + 1 : 1;
  return transferId;
}

void ChartInstall::postCommand(int id) {
  handler.connect();
  handler.QueueEvent(new wxCommandEvent(wxEVT_BUTTON, id));
}

void ChartInstall::cancelDownload() {
  // Between transfers (while an archive is unpacked) there is nothing to stop.
  if (!thread) return;
  abortRunningDownload();
  showGauge(0);
  showStatus(wxEmptyString);
  m_downloadActive = true;
  // The operation ends when the transfer's end has been reported.
  showStatus(kavTr("Status: OK"));
  if (g_shopPanel) g_shopPanel->updateChartList(false);
}

void ChartInstall::stopShopOperations() {
  pageClosed();
  showStatus(kavTr("Status: OK"));
  if (g_shopPanel) g_shopPanel->updateChartList(false);
}

void ChartInstall::pageClosed() {
  // A transfer stopped here posts no completion.
  completionId = 0;
  abortRunningDownload();
  m_running = false;
}

void ChartInstall::endOperation() {
  m_running = false;
  if (g_shopPanel) g_shopPanel->updateChartList(false);
}
