// The chart files below a folder, as the plotter's chart database finds them.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

namespace kavhost {

// Appends the ".BAP" files below `dir` (the ending in any letter case), in
// sorted order. False when `dir` is not a folder. Links to folders are
// followed; with `leaving` given, those that lead out of `dir` (a link to
// "/" would walk the whole file system) are not, and are listed there.
bool findChartFiles(const wxString &dir, std::vector<wxString> *files,
                    std::vector<wxString> *leaving = nullptr);
// False with a problem when `path` cannot be a chart file: a folder, or a
// ".KAP" chart, which needs converting with bapmake first.
bool checkChartFile(const std::string &path, std::string *problem);

}  // namespace kavhost
