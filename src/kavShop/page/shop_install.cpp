// The install pipeline of the shop page: index, download queue, archive
// downloads on the kit's thread, unpacking, and registration with the host.
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/textfile.h>

#include <cstdlib>

#include "chart_folder.h"
#include "download_events.h"
#include "index_file.h"
#include "kav_globals.h"
#include "ocpn_plugin.h"
#include "shop_config.h"
#include "shop_globals.h"
#include "shop_panel.h"
#include "shop_paths.h"
#include "shop_settings.h"
#include "url_encoding.h"
#include "zip_extract.h"

namespace {

constexpr int kMaxArchiveRetries = 3;
constexpr long kArchiveStallSecs = 30;

// A vendor that sends a few bytes and then nothing fails the transfer after
// this long, which then takes the retry path. The test suite shortens it to
// the value of KAV_PI_TEST_STALL_SECS; nothing else sets it.
long archiveStallSeconds() {
  // A value that is not a number reads as 0, and zero or less falls back to the normal limit: "5"
  // gives 5 seconds, "abc" or "-1" gives 30.
  const char *testValue = std::getenv("KAV_PI_TEST_STALL_SECS");
  const long seconds = testValue ? std::atol(testValue) : 0;
  return seconds > 0 ? seconds : kArchiveStallSecs;
}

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

// Writes the file in a temporary folder of the chart set's own and copies it over only after a
// complete write, so a failed write leaves an existing chartInfo.txt as it was. chartDir must
// exist before the call.
bool writeChartInfo(const itemChart &chart) {
  const wxString tempDir = shopTempDir() + chart.chartSetCode + sep();
  ensureDirectory(shopTempDir());
  ensureDirectory(tempDir);
  const wxString tempInfo = tempDir + "chartInfo.txt";
  // wxTextFile::Create refuses a file that already exists, so one left from an earlier run has to
  // go first.
  if (wxFileExists(tempInfo)) wxRemoveFile(tempInfo);
  wxTextFile info;
  if (!info.Create(tempInfo)) return false;
  info.AddLine("productSKU=" + chart.productSKU);
  const bool written = info.Write(wxTextFileType_None, wxConvUTF8);
  info.Close();
  const bool copied =
      written && wxCopyFile(tempInfo, chart.chartDir + sep() + "chartInfo.txt", true);
  wxRemoveFile(tempInfo);
  return copied;
}

}  // namespace

// Expects pendingInstallLocation to be set already. The index is fetched only when the chart set
// has no entries yet; if there are still none afterwards, the queue is empty and onQueueStart
// reports the error. Archives whose charts are already on disk are skipped, so a repeated install
// carries on where an earlier one stopped.
void shopPanel::startInstall(const itemChartPtr &shared) {
  itemChart &chart = *shared;
  if (chart.indexEntries.empty() && !chart.indexURL.empty()) fetchIndexFile(chart);
  chart.skipInstalledArchives = true;
  chart.installLocation.clear();
  wxArrayString names;
  for (const auto &entry : chart.indexEntries) names.Add(entry->archiveName);
  startDownloadQueue(shared, archiveURLs(chart.baseURL, names));
}

void shopPanel::startUpdate(const itemChartPtr &shared) {
  itemChart &chart = *shared;
  // The removals below build their paths from chartDir, so a folder that is not accepted ends the
  // update before any file is deleted.
  if (!acceptChartFolder(chart)) {
    setStatusText(kavTr("Status: Chart folder not found; reinstall the chart set."));
    endOperation();
    return;
  }
  for (const wxString &name : chart.chartsToRemove) {
    // Only the stem of the listed name counts: "X100.BSB" removes both X100.BAP and X100.BSB from
    // the chart folder.
    const wxString stem = chart.chartDir + sep() + wxFileName(name).GetName();
    for (const char *ext : {".BAP", ".BSB"}) {
      if (wxFileExists(stem + ext)) wxRemoveFile(stem + ext);
    }
  }
  // An update replaces charts that are already on disk, so their presence must not make the queue
  // skip an archive.
  chart.skipInstalledArchives = false;
  const wxArrayString urls = archiveURLs(chart.baseURL, chart.archivesToFetch);
  if (!chart.installLocation.empty()) {
    // Must be copied before the queue starts, because startDownloadQueue clears installLocation.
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
  setStatusText(kavTr("Status:  Cancelled."));
  endOperation();
}

// Posts a command instead of starting the transfer itself, so the caller returns first.
// g_activeChart shares ownership, which keeps the chart set alive between the events that follow.
// installLocation stays empty until finishInstall sets it from pendingInstallLocation.
void shopPanel::startDownloadQueue(const itemChartPtr &chart, const wxArrayString &urls) {
  chart->downloadQueue = urls;
  chart->downloadIndex = 0;
  chart->installLocation.clear();
  g_activeChart = chart;
  postCommand(ID_CMD_QUEUE_START);
}

void shopPanel::onQueueStart(wxCommandEvent &) {
  if (!g_activeChart) return;
  itemChart &chart = *g_activeChart;
  downloadActive = true;
  cancelRequested = false;
  // Only a queue that is empty from the start is an error. If all of 3 archives are installed, the
  // skip step moves the index from 0 to 3 and downloadNextArchive finishes the install without a
  // transfer.
  if (chart.downloadIndex < chart.downloadQueue.size()) {
    if (chart.skipInstalledArchives) skipInstalledArchivesStep(chart);
    downloadNextArchive(chart, 0);
    return;
  }
  setStatusText(kavTr("Status: Error parsing index.xml."));
  endOperation();
}

// Moves downloadIndex to the first archive whose .BAP file is missing and stops there; later
// archives are looked at when this runs again after the next unpacking.
void shopPanel::skipInstalledArchivesStep(itemChart &chart) {
  while (chart.downloadIndex < chart.downloadQueue.size()) {
    wxString name = urlBaseName(chart.downloadQueue[chart.downloadIndex]);
    // The queue holds percent-encoded names, while the charts on disk are looked up with plain
    // apostrophes and parentheses: "A%281%29" becomes "A(1).BAP".
    name.Replace("%27", "'");
    name.Replace("%28", "(");
    name.Replace("%29", ")");
    const wxString chartFile =
        chart.pendingInstallLocation + sep() + chart.chartSetCode + sep() + name + ".BAP";
    if (!wxFileExists(chartFile)) return;
    ++chart.downloadIndex;
  }
}

// Starts one transfer and returns; onArchiveDownloaded continues the chain. `retries` is the
// number of failed tries of this same archive, so it is 0 whenever the index has moved. An index
// past the end of the queue means that everything is in place.
void shopPanel::downloadNextArchive(itemChart &chart, int retries) {
  if (chart.downloadIndex >= chart.downloadQueue.size()) {
    finishInstall(chart);
    return;
  }
  downloadActive = true;
  cancelRequested = false;
  ensureDirectory(shopTempDir());
  const wxString url = chart.downloadQueue[chart.downloadIndex];
  const wxString baseName = urlBaseName(url);
  chart.downloadFile = shopTempDir() + baseName + ".BZB";
  retryCount = retries;
  g_downloadPrefix = kavTr("Downloading chart:") + " " + baseName + " " +
                     wxString::Format("(%d/%d) ", chart.downloadIndex + 1,
                                      static_cast<int>(chart.downloadQueue.size()));
  cancelButton->Show();
  Layout();
  const int transferId = nextDownloadTransfer();
  // Mode "wb" empties the file, so a retry never appends to the remains of the try before it.
  g_downloadOutput = std::make_unique<wxFFileOutputStream>(chart.downloadFile, "wb");
  g_downloadCompletionId = ID_CMD_ARCHIVE_DONE;
  g_downloadThread = std::make_unique<wxCurlDownloadThread>(g_downloadHandler, transferId);
  g_downloadThread->SetURL(url);
  g_downloadThread->SetCABundle(readShopSettings().caBundle);
  g_downloadThread->SetStallTimeout(archiveStallSeconds());
  g_downloadThread->SetOutputStream(g_downloadOutput.get());
  if (!g_downloadOutput->IsOk() || !g_downloadThread->Download()) {
    // No transfer runs, so no end event comes: take the failed-archive path now.
    g_downloadThread.reset();
    // The thread was given a bare pointer to this stream, so the stream is released after the
    // thread.
    g_downloadOutput.reset();
    postCommand(ID_CMD_ARCHIVE_DONE);
  }
}

// The steps depend on each other: chartDir comes from the final location, the folder must exist
// before the two files are copied into it, and the host is told of it only once they have been.
void shopPanel::finishInstall(itemChart &chart) {
  chart.installLocation = chart.pendingInstallLocation;
  chart.chartDir = chart.installLocation + sep() + chart.chartSetCode;
  ensureDirectory(chart.chartDir);
  writeChartInfo(chart);
  if (!chart.localIndexFile.empty()) {
    wxCopyFile(chart.localIndexFile, chart.chartDir + sep() + "index.xml", true);
    wxRemoveFile(chart.localIndexFile);
  }
  chart.updateAvailable = false;
  registerChartDirectory(chart.chartDir);
  g_downloadPrefix.clear();
  setStatusText(kavTr("Status: Ready"));
  setGauge(0);
  stopBusyIndicator();
  OCPNMessageBox_PlugIn(nullptr, kavTr("Chart installation complete."), kavTr("kav_pi Message"),
                        wxOK);
  endOperation();
  saveShopConfig();
  // `chart` refers to the object that g_activeChart holds, so the pointer is released last, after
  // the final use of the reference.
  g_activeChart.reset();
}

void shopPanel::registerChartDirectory(const wxString &chartDir) {
  const wxArrayString known = GetChartDBDirArrayString();
  bool listed = false;
  for (const wxString &dir : known) listed = listed || isSameOrBelow(dir, chartDir);
  if (!listed) {
    // AddChartDirectory takes a non-const reference, hence the copy.
    wxString path = chartDir;
    AddChartDirectory(path);
  }
  // Needed for a folder the host already knows as well, since its chart files have changed.
  ForceChartDBUpdate();
}

// Success is judged by whether the archive unpacks, not by the transfer's own result, so a broken
// transfer and a damaged archive take the same retry path.
void shopPanel::onArchiveDownloaded(wxCommandEvent &) {
  if (!g_activeChart || !downloadActive) return;
  itemChart &chart = *g_activeChart;
  setStatusText(kavTr("Processing chart..."));
  const wxString targetDir = chart.pendingInstallLocation + sep() + chart.chartSetCode;
  // Cleared before unpacking, which lets events run: another completion arriving meanwhile is
  // turned away by the check at the top. downloadNextArchive sets it again.
  downloadActive = false;
  // Tested before unpacking, so the partial file of a cancelled transfer is not unpacked.
  if (cancelRequested) {
    cancelRequested = false;
    OCPNMessageBox_PlugIn(nullptr, kavTr("Chart download cancelled."), kavTr("kav_pi Message"),
                          wxOK);
    endOperation();
    return;
  }
  const bool unpacked = ExtractZipFiles(chart.downloadFile, targetDir);
  // The page was closed while the unpacking let events run: abandoned.
  if (!operationRunning) return;
  if (unpacked) {
    ++chart.downloadIndex;
    if (chart.skipInstalledArchives) skipInstalledArchivesStep(chart);
    downloadNextArchive(chart, 0);
    return;
  }
  // With a limit of 3 an archive gets four tries: the first failure makes the count 1 and the
  // fourth makes it 4, which ends the operation. The index has not moved, so a retry fetches the
  // same URL.
  if (++retryCount > kMaxArchiveRetries) {
    setStatusText(kavTr("Status: BZB download FAILED after retry.") + "  [" + chart.downloadFile +
                  "]");
    endOperation();
    return;
  }
  downloadNextArchive(chart, retryCount);
}

void shopPanel::abortRunningDownload() {
  if (!g_downloadThread) return;
  // Set before the abort so that the completion handled afterwards takes the cancel branch.
  cancelRequested = true;
  g_downloadThread->Abort();
  g_downloadThread.reset();
}

void shopPanel::cancelDownload(wxCommandEvent &) {
  // Between transfers (while an archive is unpacked) there is nothing to stop.
  if (!g_downloadThread) return;
  abortRunningDownload();
  setGauge(0);
  setStatusText(wxEmptyString);
  // onArchiveDownloaded ignores completions while this is false, and its cancel branch is what
  // ends the operation.
  downloadActive = true;
  // The operation ends when the transfer's end has been reported.
  showReady();
}

void shopPanel::stopShopOperations() {
  m_thumbnails.stop();
  // A transfer stopped here posts no completion to the page.
  selectedPanel = nullptr;
  g_downloadCompletionId = 0;
  abortRunningDownload();
  // An unpacking that is still on the call stack checks this flag when it returns and then gives
  // up.
  operationRunning = false;
  showReady();
}

void shopPanel::showReady() {
  setStatusText(kavTr("Status: OK"));
  updateChartList(false);
}

// The flag is cleared first, so whatever the list rebuild triggers already finds no operation
// running.
void shopPanel::endOperation() {
  operationRunning = false;
  updateChartList(false);
}
