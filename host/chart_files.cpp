#include "chart_files.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/filename.h>

namespace kavhost {

bool findChartFiles(const wxString &dir, std::vector<wxString> *files) {
  if (!wxDir::Exists(dir)) return false;
  wxArrayString all;
  wxDir::GetAllFiles(dir, &all, wxEmptyString, wxDIR_FILES | wxDIR_DIRS);
  std::vector<wxString> charts;
  for (const wxString &file : all)
    if (wxFileName(file).GetExt().IsSameAs("BAP", false)) charts.push_back(file);
  std::sort(charts.begin(), charts.end());
  files->insert(files->end(), charts.begin(), charts.end());
  return true;
}

}  // namespace kavhost
