#include "index_file.h"

#include <sys/statvfs.h>
#include <tinyxml2.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <vector>

#include "kav_catalogue.h"
#include "ocpn_plugin.h"
#include "safe_names.h"
#include "shop_paths.h"
#include "shop_settings.h"

namespace {

// The host's download dialog shows elapsed, estimated and remaining time,
// speed, size and URL, offers abort and pause, and closes when done.
constexpr long kIndexDownloadStyle = 0x1A3F;

// The text of the last child element of that name; empty when it has none.
wxString childText(const tinyxml2::XMLElement *parent, const char *name) {
  // The last element decides even when it has no text, so an earlier value is then discarded.
  const char *text = nullptr;
  for (const tinyxml2::XMLElement *e = parent->FirstChildElement(name); e;
       e = e->NextSiblingElement(name))
    text = e->GetText();
  return text ? wxString::FromUTF8(text) : wxString();
}

std::unique_ptr<chartMetaInfo> entryFromChart(const tinyxml2::XMLElement *chart) {
  auto entry = std::make_unique<chartMetaInfo>();
  entry->chartTitle = childText(chart, "title");
  entry->rasterEdition = childText(chart, "raster_edition");
  // An index without an edition counts as edition "01", so the field is not left empty.
  if (entry->rasterEdition.empty()) entry->rasterEdition = "01";
  entry->archiveName = childText(chart, "x_quorel_bzb_name");
  return entry;
}

bool readWholeFile(const wxString &path, std::vector<char> &bytes) {
  wxFile file;
  // The existence check comes first because wxFile logs an error when it opens a missing file.
  if (!wxFileName::FileExists(path) || !file.Open(path, wxFile::read)) return false;
  const wxFileOffset size = file.Length();
  // A failed Length() is negative and ends here too, before the size is used for the buffer.
  if (size <= 0 || size >= kMaxIndexFileBytes) return false;
  bytes.resize(static_cast<size_t>(size));
  // A short read counts as failure, so a partly filled buffer is not parsed.
  return file.Read(bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool diskFull(const wxString &dir) {
  struct statvfs disk;
  return statvfs(dir.fn_str(), &disk) == 0 &&
         static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize <
             static_cast<unsigned long long>(kMaxIndexFileBytes);
}

}  // namespace

ArrayOfChartMetaInfo readIndexFile(const wxString &path) {
  ArrayOfChartMetaInfo entries;
  std::vector<char> bytes;
  if (!readWholeFile(path, bytes)) return entries;

  tinyxml2::XMLDocument doc;
  doc.Parse(bytes.data(), bytes.size());
  const tinyxml2::XMLElement *root = doc.RootElement();
  if (!root) return entries;

  for (const tinyxml2::XMLElement *chart = root->FirstChildElement("chart"); chart;
       chart = chart->NextSiblingElement("chart")) {
    auto entry = entryFromChart(chart);
    // One refused name drops that entry alone; the remaining charts are still read.
    if (!acceptNameComponent(entry->archiveName, "archive name")) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

int downloadIndexFile(const itemChart &chart, wxString &path, wxWindow *parent) {
  const wxString fileName = urlFileName(chart.indexURL);
  if (fileName.empty() || !acceptNameComponent(fileName, "index file name") ||
      !acceptNameComponent(chart.chartSetCode, "chart set code"))
    return OCPN_DL_FAILED;

  const wxString dir = shopTempDir() + chart.chartSetCode + wxFileName::GetPathSeparator();
  if (!ensureDirectory(shopTempDir(), TakenBack::Empty) || !ensureDirectory(dir, TakenBack::Empty))
    return OCPN_DL_FAILED;

  const wxString target = dir + fileName;
  const _OCPN_DLStatus result = OCPN_downloadFile(
      chart.indexURL, target, kavTr("Downloading index file"), kavTr("Reading Index: "),
      wxNullBitmap, parent, kIndexDownloadStyle,
      int(readShopSettings().serviceTimeoutSeconds));
  if (result == OCPN_DL_NO_ERROR) {
    path = target;
    return result;
  }
  if (wxFileName::FileExists(target)) wxRemoveFile(target);
  if (!diskFull(dir)) return result;
  wxLogError("Can not write file '%s': the disk is full.", target);
  return kIndexDiskFull;
}

int fetchIndexFile(itemChart &chart, wxWindow *parent) {
  wxString path;
  const int result = downloadIndexFile(chart, path, parent);
  if (result != 0) return result;
  chart.indexEntries = readIndexFile(path);
  // An index that was refused (empty, oversized, not a document) is of no
  // use on disk, and may be large.
  if (chart.indexEntries.empty()) {
    wxRemoveFile(path);
    chart.localIndexFile.clear();
  } else {
    chart.localIndexFile = path;
  }
  return 0;
}
