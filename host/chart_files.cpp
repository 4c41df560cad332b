#include "chart_files.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include <wx/dir.h>
#include <wx/filename.h>

namespace kavhost {

namespace {

bool hasExtension(const std::string &path, const char *extension) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  return strcasecmp(path.c_str() + dot, extension) == 0;
}

bool isFolder(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

using FolderId = std::pair<dev_t, ino_t>;

struct Walk {
  std::set<FolderId> seen;
  std::vector<wxString> charts;
  std::vector<wxString> links;  // links to folders, followed after the real tree
};

bool isLink(const wxString &path) {
  struct stat st;
  return lstat(path.fn_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The folders below `dir` that are really there, links to folders set aside.
void walkRealTree(const wxString &dir, Walk *walk) {
  struct stat st;
  if (stat(dir.fn_str(), &st) != 0 || !walk->seen.insert({st.st_dev, st.st_ino}).second) return;
  wxDir folder(dir);
  if (!folder.IsOpened()) return;
  const wxString sep = wxFileName::GetPathSeparator();
  wxString name;
  for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
       more = folder.GetNext(&name))
    if (wxFileName(name).GetExt().IsSameAs("BAP", false)) walk->charts.push_back(dir + sep + name);
  std::vector<wxString> subfolders;
  for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more;
       more = folder.GetNext(&name))
    subfolders.push_back(dir + sep + name);
  std::sort(subfolders.begin(), subfolders.end());
  for (const wxString &sub : subfolders) {
    if (isLink(sub))
      walk->links.push_back(sub);
    else
      walkRealTree(sub, walk);
  }
}

// Where a path really is, links resolved; empty when it cannot be found.
std::string realPath(const wxString &path) {
  char *real = realpath(path.fn_str(), nullptr);
  if (!real) return {};
  std::string resolved = real;
  free(real);
  return resolved;
}

bool isBelow(const std::string &top, const std::string &path) {
  if (top.empty() || path.empty()) return false;
  if (top == "/") return true;
  return path == top || path.rfind(top + "/", 0) == 0;
}

}  // namespace

bool findChartFiles(const wxString &dir, std::vector<wxString> *files,
                    std::vector<wxString> *leaving) {
  if (!wxDir::Exists(dir)) return false;
  wxString top = dir;
  while (top.length() > 1 && top.EndsWith(wxFileName::GetPathSeparator())) top.RemoveLast();
  const std::string realTop = realPath(top);
  // Links to folders are followed, but every folder is read once, under the
  // path where it really is when that is below `dir`: a link back up would
  // otherwise be walked until paths grow too long.
  Walk walk;
  walkRealTree(top, &walk);
  for (std::size_t next = 0; next < walk.links.size(); ++next) {
    const wxString link = walk.links[next];  // the walk adds to the list
    if (leaving && !isBelow(realTop, realPath(link))) {
      leaving->push_back(link);
      continue;
    }
    walkRealTree(link, &walk);
  }
  std::vector<wxString> &charts = walk.charts;
  std::sort(charts.begin(), charts.end());
  files->insert(files->end(), charts.begin(), charts.end());
  return true;
}

bool checkChartFile(const std::string &path, std::string *problem) {
  if (isFolder(path)) {
    *problem = path + " is a folder, not a chart file";
    return false;
  }
  if (hasExtension(path, ".KAP") && access(path.c_str(), F_OK) == 0) {
    *problem =
        path + " is a BSB chart (.KAP); convert it to a .BAP chart first: bapmake convert " + path;
    return false;
  }
  return true;
}

}  // namespace kavhost
