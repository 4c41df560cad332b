// The install pipeline: index, download queue, archive downloads on the
// kit's thread, unpacking, the last steps and registration with the host,
// each step a row of the install's state table.
#include "chart_install.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <climits>

#include "chart_folder.h"
#include "index_file.h"
#include "kav_catalogue.h"
#include "ocpn_plugin.h"
#include "shop_config.h"
#include "shop_model.h"
#include "shop_paths.h"
#include "shop_settings.h"
#include "url_encoding.h"
#include "zip_extract.h"

namespace {

constexpr int kMaxArchiveRetries = 3;
// A real link does not fall under this for the stall time; a vendor that
// trickles a few bytes a second does.
constexpr long kArchiveStallBytesPerSecond = 1024;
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

void logWriteFailure(const wxString &path) { wxLogError("Can not write file '%s'.", path); }

void showBox(const wxString &text) {
  OCPNMessageBox_PlugIn(nullptr, text, kavTr("kav_pi Message"), wxOK);
}

ChartInstall *s_install = nullptr;

}  // namespace

ChartInstall *livingInstall() { return s_install; }

ChartInstall &chartInstall() { return *s_install; }

ChartInstall::ChartInstall() : handler(*this) { s_install = this; }

// Its transfer joined, what it placed taken back.
ChartInstall::~ChartInstall() {
  pageClosed();
  stopTransfer();
  if (s_install == this) s_install = nullptr;
}

bool ChartInstall::observedBy(const InstallObserver *observer) const {
  return observer && m_observer == observer;
}

void ChartInstall::observe(InstallObserver *observer) {
  m_observer = observer;
  if (!observer) pageClosed();
}

void ChartInstall::showStatus(const wxString &text) const {
  if (m_observer) m_observer->installStatus(text);
}

void ChartInstall::showGauge(int value) const {
  if (m_observer) m_observer->installGauge(value);
}

void ChartInstall::showStepped() const {
  if (m_observer) m_observer->installStepped();
}

void ChartInstall::feed(InstallEvent event) {
  const InstallStep step = installStep(m_state, event);
  m_state = step.next;
  act(step.action);
}

void ChartInstall::act(InstallAction action) {
  switch (action) {
    case InstallAction::None:
    case InstallAction::Refuse:
      break;
    case InstallAction::Arm:
      m_silent = false;
      m_placed.clear();
      showStepped();
      break;
    case InstallAction::Download:
      downloadCurrentArchive();
      break;
    case InstallAction::Unpack:
      unpackArchive();
      break;
    case InstallAction::PostFinish:
      postCommand(ID_CMD_FINISH);
      break;
    case InstallAction::Finish:
      finishInstall();
      break;
    case InstallAction::EndFailed:
      endFailed();
      break;
    case InstallAction::RecordCancel:
      break;
    case InstallAction::EndCancelled:
      endCancelled();
      break;
  }
}

bool ChartInstall::begin() {
  if (running()) return false;
  feed(InstallEvent::Begin);
  return true;
}

void ChartInstall::fail(const wxString &status) {
  m_failStatus = status;
  feed(InstallEvent::Failure);
}

void ChartInstall::declineFolder() { fail(kavTr("Status:  Cancelled.")); }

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

void ChartInstall::startInstall(const itemChartPtr &shared, wxWindow *parent) {
  itemChart &chart = *shared;
  rememberRecordedState(chart);
  const bool fetch = chart.indexEntries.empty() && !chart.indexURL.empty();
  const int fetched = fetch ? fetchIndexFile(chart, parent) : 0;
  // The host's download runs its own loop: a Cancel there has ended the run.
  if (m_state != InstallState::Armed) return;
  if (fetched == kIndexDiskFull) {
    fail(kavTr("Status: The disk is full; index.xml could not be saved."));
    return;
  }
  chart.skipInstalledArchives = true;
  chart.installLocation.clear();
  wxArrayString names;
  for (const auto &entry : chart.indexEntries) names.Add(entry->archiveName);
  startDownloadQueue(shared, archiveURLs(chart.baseURL, names));
}

void ChartInstall::startUpdate(const itemChartPtr &shared) {
  itemChart &chart = *shared;
  if (!acceptChartFolder(chart)) {
    fail(kavTr("Status: Chart folder not found; reinstall the chart set."));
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
  const wxString startDir = g_lastInstallDir().empty() ? shopModel().dataDir : g_lastInstallDir();
  wxDirDialog chooser(nullptr, kavTr("Choose chart install location."), startDir);
  const bool chosen = chooser.ShowModal() == wxID_OK && !chooser.GetPath().empty();
  if (m_state != InstallState::Armed) return;
  if (!chosen) {
    declineFolder();
    return;
  }
  chart.pendingInstallLocation = chooser.GetPath();
  g_lastInstallDir() = chooser.GetPath();
  startDownloadQueue(shared, urls);
}

void ChartInstall::startDownloadQueue(const itemChartPtr &chart, const wxArrayString &urls) {
  chart->downloadQueue = urls;
  chart->downloadIndex = 0;
  chart->installLocation.clear();
  g_activeChart() = chart;
  postCommand(ID_CMD_QUEUE_START);
}

void ChartInstall::onQueueStart() {
  // A stale command, or the run ended while a dialog of the start was open.
  if (!g_activeChart() || m_state != InstallState::Armed) {
    feed(InstallEvent::QueueStarted);
    return;
  }
  itemChart &chart = *g_activeChart();
  if (chart.downloadQueue.empty()) {
    fail(kavTr("Status: Error parsing index.xml."));
    return;
  }
  if (chart.skipInstalledArchives) skipInstalledArchivesStep(chart);
  nextArchiveOrFinish(InstallEvent::QueueStarted);
}

void ChartInstall::nextArchiveOrFinish(InstallEvent whenMore) {
  const itemChart &chart = *g_activeChart();
  feed(chart.downloadIndex < chart.downloadQueue.size() ? whenMore : InstallEvent::QueueDone);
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

void ChartInstall::downloadCurrentArchive() {
  itemChart &chart = *g_activeChart();
  m_transferRefused = false;
  const wxString url = chart.downloadQueue[chart.downloadIndex];
  const wxString baseName = urlBaseName(url);
  // Kept across the archive's retries: a retry may resume what arrived.
  if (!m_archive || !m_archive->isFor(chart.chartSetCode, baseName))
    m_archive = std::make_unique<ArchiveDownload>(chart.chartSetCode, baseName);
  chart.downloadFile = m_archive->path();
  downloadPrefix = kavTr("Downloading chart:") + " " + baseName + " " +
                   wxString::Format("(%d/%d) ", chart.downloadIndex + 1,
                                    static_cast<int>(chart.downloadQueue.size()));
  showStepped();
  const int id = nextTransfer();
  const ShopSettings settings = readShopSettings();
  completionId = ID_CMD_ARCHIVE_DONE;
  thread = std::make_unique<wxCurlDownloadThread>(&handler, id);
  thread->SetURL(url);
  thread->SetCABundle(settings.caBundle);
  thread->SetStallTimeout(settings.archiveStallSeconds, kArchiveStallBytesPerSecond);
  thread->SetMaxBytes(settings.archiveLimitBytes);
  const bool ready = m_archive->prepare(output, *thread);
  if (!ready || !thread->Download()) {
    // No transfer runs, so no end event comes: take the failed-archive path now.
    thread.reset();
    output.reset();
    postCommand(ID_CMD_ARCHIVE_DONE);
  }
}

// The status line follows every report of the transfer (the kit sends a
// few a second), so the byte counter moves with it.
void ChartInstall::onProgress(wxCurlDownloadEvent &event) {
  if (event.GetId() != transferId || m_state != InstallState::Downloading) return;
  const double received = event.GetDownloadedBytes();
  const double total = event.GetTotalBytes();
  const int gauge = downloadGaugeValue(received, total);
  if (gauge >= 0) showGauge(gauge);
  showStatus(formatDownloadProgress(downloadPrefix, received, total, event.GetHumanReadableSpeed()));
  if (m_observer) m_observer->installBytes(received, total);
}

void ChartInstall::onEnd(wxCurlEndPerformEvent &event) {
  // The late end of a transfer that has been replaced or stopped: that one
  // is joined, and the stream and chart set here belong to the current one.
  if (event.GetId() != transferId) return;
  // The thread is joined before its stream is closed.
  if (thread) thread->Wait();
  thread.reset();
  // Only a whole transfer takes the archive's name: anything less, or a
  // file that could not be written whole, leaves no archive to unpack.
  const bool kept = m_archive && m_archive->finish(output, event);
  output.reset();
  if (!kept && g_activeChart()) dropArchive(*g_activeChart());
  if (kept) showGauge(100);
  m_transferRefused = event.IsTooLarge();
  if (completionId != 0) postCommand(completionId);
}

void ChartInstall::onArchiveDownloaded() {
  if (!g_activeChart()) return;
  feed(InstallEvent::ArchiveDone);
}

void ChartInstall::unpackArchive() {
  // Held here: the unpacking lets events run, and the chart set must stay
  // whatever happens to the list meanwhile.
  const itemChartPtr active = g_activeChart();
  itemChart &chart = *active;
  if (m_transferRefused) {
    wxLogError("Can not download file '%s': it is larger than the archive limit.",
               chart.downloadQueue[chart.downloadIndex]);
    fail(kavTr("Status: Chart archive refused.") + "  [" + chart.downloadFile + "]");
    return;
  }
  showStatus(kavTr("Processing chart..."));
  const ShopSettings settings = readShopSettings();
  UnpackRequest request;
  const unsigned long long used = m_placed.fileBytes();
  request.maxBytes = settings.chartSetLimitBytes > used ? settings.chartSetLimitBytes - used : 0;
  request.reserveBytes = settings.freeSpaceReserveBytes;
  request.fileStarted = [this](const wxString &fileName, size_t, size_t) {
    showStatus(kavTr("Unzipping chart files...") + fileName);
    // The page stays live while an archive unpacks: a Cancel is heard.
    if (wxTheApp) wxTheApp->Yield(true);
  };
  request.cancelled = [this] { return m_state == InstallState::Cancelling; };
  request.placed = [this](const wxString &path) { m_placed.add(path); };
  const wxString targetDir = chart.pendingInstallLocation + sep() + chart.chartSetCode;
  const UnzipOutcome outcome =
      unzipArchive(chart.downloadFile, targetDir, settings.unpackThreads, request);
  dropArchive(chart);
  if (m_state == InstallState::Cancelling) {
    feed(InstallEvent::Unpacked);
    return;
  }
  if (m_state != InstallState::Unpacking || g_activeChart() != active) return;
  switch (outcome) {
    case UnzipOutcome::Installed:
      m_retryCount = 0;
      ++chart.downloadIndex;
      if (chart.skipInstalledArchives) skipInstalledArchivesStep(chart);
      nextArchiveOrFinish(InstallEvent::Unpacked);
      return;
    case UnzipOutcome::Refused:
    case UnzipOutcome::Cancelled:
      fail(kavTr("Status: Chart archive refused.") + "  [" + chart.downloadFile + "]");
      return;
    case UnzipOutcome::Failed:
      break;
  }
  if (++m_retryCount > kMaxArchiveRetries) {
    fail(kavTr("Status: BZB download FAILED after retry.") + "  [" + chart.downloadFile + "]");
    return;
  }
  feed(InstallEvent::Retry);
}

void ChartInstall::onFinishStep() { feed(InstallEvent::FinishStep); }

void ChartInstall::dropArchive(itemChart &chart) {
  if (!chart.downloadFile.empty() && wxFileExists(chart.downloadFile))
    wxRemoveFile(chart.downloadFile);
}

void ChartInstall::undoRun(itemChart &chart) {
  dropArchive(chart);
  m_archive.reset();
  chart.downloadFile.clear();
  m_placed.takeBack();
  restoreRecordedState(chart);
}

void ChartInstall::endFailed() {
  stopTransfer();
  if (g_activeChart()) undoRun(*g_activeChart());
  downloadPrefix.clear();
  showGauge(0);
  showStatus(m_failStatus);
  endOperation();
}

void ChartInstall::endCancelled() {
  stopTransfer();
  if (g_activeChart()) undoRun(*g_activeChart());
  downloadPrefix.clear();
  showGauge(0);
  showStatus(kavTr("Status:  Cancelled."));
  if (!m_silent) showBox(kavTr("Chart download cancelled."));
  endOperation();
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
void ChartInstall::finishInstall() {
  itemChart &chart = *g_activeChart();
  chart.installLocation = chart.pendingInstallLocation;
  chart.chartDir = chart.installLocation + sep() + chart.chartSetCode;
  chart.updateAvailable = false;
  wxString failedPath;
  const bool written = writeLastSteps(chart, failedPath);
  if (!written) logWriteFailure(failedPath);
  downloadPrefix.clear();
  showGauge(0);
  if (!written || !saveShopConfig()) {
    if (written) {
      failedPath = kavTr("configuration");
      wxLogError("Can not save the configuration.");
    }
    undoRun(chart);
    saveShopConfig();
    showStatus(kavTr("Status: Chart installation FAILED.") + "  [" + failedPath + "]");
    endOperation();
    return;
  }
  m_placed.clear();
  registerChartDirectory(chart.chartDir);
  showStatus(kavTr("Status: Ready"));
  if (!m_silent) showBox(kavTr("Chart installation complete."));
  endOperation();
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

void ChartInstall::stopTransfer() {
  completionId = 0;
  if (thread) thread->Abort();
  thread.reset();
  output.reset();
  transferId = transferId < INT_MAX ? transferId + 1 : 1;
}

int ChartInstall::nextTransfer() {
  stopTransfer();
  return transferId;
}

void ChartInstall::postCommand(int id) {
  handler.QueueEvent(new wxCommandEvent(wxEVT_BUTTON, id));
}

void ChartInstall::cancelDownload() { feed(InstallEvent::Cancel); }

void ChartInstall::stopShopOperations() { pageClosed(); }

void ChartInstall::pageClosed() {
  if (running()) m_silent = true;
  feed(InstallEvent::PageClosed);
}

void ChartInstall::endOperation() {
  m_retryCount = 0;
  g_activeChart().reset();
  if (m_observer) m_observer->installEnded();
}
