#include "shop_paths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/uri.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "shop_model.h"

wxString shopTempDir() { return shopModel().dataDir + "tmp" + wxFileName::GetPathSeparator(); }

bool ensureDirectory(const wxString &dir, TakenBack takenBack) {
  const wxString path = wxFileName::DirName(dir).GetPath();
  if (!wxFileName::DirExists(path) && !wxFileName::Mkdir(path, 0700, wxPATH_MKDIR_FULL))
    return false;
  // The umask may have left more than 0700, and an earlier version made it
  // 0777; a link or another user's folder is not ours to use.
  struct stat info;
  const wxCharBuffer name = path.fn_str();
  if (lstat(name, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  if ((info.st_mode & 07777) == 0700) return true;
  if (chmod(name, 0700) != 0) return false;
  // Only what others could not write into is kept.
  if (takenBack == TakenBack::KeepContents || (info.st_mode & 0022) == 0) return true;
  std::error_code ec;
  std::vector<std::filesystem::path> collected;
  for (const auto &entry : std::filesystem::directory_iterator(name.data(), ec))
    collected.push_back(entry.path());
  for (const std::filesystem::path &entry : collected)
    if (!ec) std::filesystem::remove_all(entry, ec);
  return !ec;
}

wxString urlFileName(const wxString &url) {
  const wxString path = wxURI(url).GetPath();
  return path.AfterLast('/');
}

namespace {

// Doubled and trailing separators make no component.
wxArrayString pathComponents(const wxString &path) {
  return wxStringTokenize(path, wxFileName::GetPathSeparators(), wxTOKEN_STRTOK);
}

}  // namespace

bool isSameOrBelow(const wxString &dir, const wxString &path) {
  if (dir.empty() || wxIsAbsolutePath(dir) != wxIsAbsolutePath(path)) return false;
  const wxArrayString outer = pathComponents(dir), inner = pathComponents(path);
  if (outer.size() > inner.size()) return false;
  for (size_t i = 0; i < outer.size(); ++i)
    if (outer[i] != inner[i]) return false;
  return true;
}
