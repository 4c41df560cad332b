/*
 * Decides whether a folder on disk is a chart set's own and locates chart files inside it.
 * Ownership needs two signs to agree: the folder's last name is the chart-set code, and its
 * chartInfo.txt names the SKU. Nothing here changes the disk.
 */
#include "chart_folder.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

namespace {

// chartInfo.txt holds a line or two; anything larger was not written by us.
constexpr wxFileOffset kMaxChartInfoBytes = 4096;

bool chartInfoNames(const wxString &path, const wxString &sku) {
  wxFile file;
  if (!wxFileName::FileExists(path) || !file.Open(path, wxFile::read)) return false;
  const wxFileOffset size = file.Length();
  // Also catches a failed Length(), which is negative.
  if (size <= 0 || size > kMaxChartInfoBytes) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
  // Whole lines are compared, so SKU "12" does not match a line for "123".
  wxStringTokenizer lines(wxString::FromUTF8(bytes), "\r\n", wxTOKEN_STRTOK);
  while (lines.HasMoreTokens())
    if (lines.GetNextToken() == "productSKU=" + sku) return true;
  return false;
}

}  // namespace

bool isOwnChartFolder(const itemChart &chart) {
  if (chart.chartDir.empty() || chart.chartSetCode.empty()) return false;
  // DirName takes the whole path as a folder, so the last part is right with or without a trailing
  // separator.
  const wxFileName dir = wxFileName::DirName(chart.chartDir);
  const wxArrayString parts = dir.GetDirs();
  if (parts.empty() || parts.Last() != chart.chartSetCode) return false;
  return chartInfoNames(dir.GetPathWithSep() + "chartInfo.txt", chart.productSKU);
}

bool acceptChartFolder(const itemChart &chart) {
  if (isOwnChartFolder(chart)) return true;
  wxLogMessage("kav_pi: '%s' is not the chart folder installed for '%s' (%s); it is left alone",
               chart.chartDir, chart.productSKU, chart.chartSetCode);
  return false;
}

// "A%281%29.BZB" gives "A(1)" below chartDir; other escapes stay as they are.
wxString chartFileStem(const itemChart &chart, const wxString &archiveName) {
  wxString name = wxFileName(archiveName).GetName();
  name.Replace("%27", "'");
  name.Replace("%28", "(");
  name.Replace("%29", ")");
  return chart.chartDir + wxFileName::GetPathSeparator() + name;
}

bool hasChartFile(const itemChart &chart, const wxString &archiveName) {
  const wxString stem = chartFileStem(chart, archiveName);
  return wxFileName::FileExists(stem + ".BAP") || wxFileName::FileExists(stem + ".BSB");
}
