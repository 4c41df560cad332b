// ForceChartDBUpdate: the rescan of the chart directories, which opens the
// header of every chart file below them through the plug-in's chart class.
#include "host_chart_db.h"

#include <memory>

#include <wx/log.h>

#include "chart_files.h"
#include "ocpn_plugin.h"
#include "plugin_loader.h"

namespace kavhost {

namespace {

constexpr int kInitHeaderOnly = 1;

std::vector<ScannedChart> g_lastScan;

int openHeader(const PluginLoader &loader, const wxString &path) {
  for (const wxString &className : loader.classesAfterInit()) {
    std::unique_ptr<PlugInChartBase> chart(loader.createChart(className));
    if (chart && chart->GetFileSearchMask() == "*.BAP") return chart->Init(path, kInitHeaderOnly);
  }
  return -1;
}

}  // namespace

const std::vector<ScannedChart> &lastChartScan() { return g_lastScan; }

}  // namespace kavhost

void ForceChartDBUpdate() {
  using namespace kavhost;
  g_lastScan.clear();
  const PluginLoader *loader = PluginLoader::active();
  if (loader == nullptr) return;
  for (const wxString &dir : GetChartDBDirArrayString()) {
    std::vector<wxString> files;
    findChartFiles(dir, &files);
    for (const wxString &file : files) {
      int result = openHeader(*loader, file);
      wxLogMessage("chart database: %s: Init %d", file, result);
      g_lastScan.push_back({file, result});
    }
  }
}
