#include "update_check.h"

#include <wx/filename.h>

#include "chart_folder.h"
#include "index_file.h"
#include "shop_model.h"

namespace {

// Compares the new index with the stored one; true when any chart is new,
// has a new edition, or is missing from the chart folder. Fills
// archivesToFetch and chartsToRemove.
bool compareIndexes(itemChart &chart, ArrayOfChartMetaInfo &stored) {
  chart.archivesToFetch.Clear();
  chart.chartsToRemove.Clear();
  bool updateFound = false;
  for (const auto &fresh : chart.indexEntries) {
    const wxString key = fresh->chartTitle + fresh->archiveName;
    chartMetaInfo *match = nullptr;
    for (const auto &old : stored) {
      if (old->chartTitle + old->archiveName == key) {
        match = old.get();
        break;
      }
    }
    if (match) match->matched = true;
    if (!match || match->rasterEdition != fresh->rasterEdition ||
        !hasChartFile(chart, fresh->archiveName)) {
      chart.archivesToFetch.Add(fresh->archiveName);
      updateFound = true;
    }
  }
  for (const auto &old : stored)
    if (!old->matched) chart.chartsToRemove.Add(old->archiveName);
  return updateFound;
}

// Checks one installed chart set; 0 or the index download's error.
int checkChartSet(itemChart &chart, wxWindow *parent) {
  const int result = fetchIndexFile(chart, parent);
  if (result != 0 || chart.indexEntries.empty()) return result;

  ArrayOfChartMetaInfo stored =
      readIndexFile(chart.chartDir + wxFileName::GetPathSeparator() + "index.xml");
  chart.updateAvailable = !stored.empty() && compareIndexes(chart, stored);
  return 0;
}

}  // namespace

int doUpdateCheck(wxWindow *parent) {
  ArrayOfCharts candidates;
  for (const itemChartPtr &chart : g_ChartArray()) {
    if (chart->getChartStatus() == STAT_CURRENT && !chart->installLocation.empty() &&
        !chart->chartDir.empty())
      candidates.push_back(chart);
  }
  int lastError = 0;
  for (const itemChartPtr &chart : candidates) {
    if (chart->indexURL.empty() || !acceptChartFolder(*chart)) continue;
    const int result = checkChartSet(*chart, parent);
    if (result != 0) lastError = result;
  }
  return lastError;
}
