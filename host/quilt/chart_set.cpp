/*
 * Turns command-line paths into one flat list of charts, in the order given, with each folder
 * replaced by the chart files found below it.
 */
#include "chart_set.h"

#include <sys/stat.h>

#include "chart_files.h"

namespace kavhost {

ChartSet expandChartSet(const std::vector<std::string> &paths) {
  ChartSet set;
  for (const std::string &path : paths) {
    struct stat info;
    // A path that stat fails on stays listed as a chart.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      set.charts.push_back(path);
      continue;
    }
    set.folder = true;
    std::vector<wxString> found;
    findChartFiles(wxString::FromUTF8(path), &found);
    if (found.empty()) set.empty.push_back(path);
    for (const wxString &file : found) set.charts.push_back(std::string(file.utf8_str()));
  }
  return set;
}

}  // namespace kavhost
