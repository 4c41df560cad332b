// The chart files below a folder, as the plotter's chart database finds them.
#pragma once

#include <vector>

#include <wx/string.h>

namespace kavhost {

// Appends the ".BAP" files below `dir` (the ending in any letter case), in
// sorted order. False when `dir` is not a folder.
bool findChartFiles(const wxString &dir, std::vector<wxString> *files);

}  // namespace kavhost
