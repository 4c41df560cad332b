#include "unpack_staging.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "private_files.h"

namespace fs = std::filesystem;

namespace {

constexpr char kStagingPrefix[] = ".kav-unpack-";
// Folders of chart sets: readable by every user of the charts, writable by
// the one who installs them, whatever the umask or the archive says.
constexpr int kMaxFolderMode = 0755;

fs::path fsPath(const wxString &path) { return fs::path(path.fn_str().data()); }

wxString join(const wxString &dir, const wxString &relPath) {
  return dir + wxFileName::GetPathSeparator() + relPath;
}

// A staging folder is named after the process that unpacks into it:
// ".kav-unpack-<pid>-XXXXXX". One whose process still runs belongs to
// another host installing into the same folder. A name without a process
// id was left by an earlier version.
bool ownerRuns(const std::string &name) {
  const std::string rest = name.substr(sizeof(kStagingPrefix) - 1);
  const size_t dash = rest.find('-');
  if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789") != dash)
    return false;
  return processRuns(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
}

// A staging folder left behind by an unpack that was cut short (its host
// was killed) is removed; without links followed, so only it goes. So are
// the parts of the last steps' files that such a host left.
void removeLeftFolders(const wxString &target) {
  std::error_code ec;
  std::vector<fs::path> left;
  for (fs::directory_iterator it(fsPath(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kStagingPrefix, 0) == 0 && it->is_directory(ec) && !it->is_symlink(ec) &&
        !ownerRuns(name))
      left.push_back(it->path());
  }
  for (const fs::path &folder : left) fs::remove_all(folder, ec);
  sweepLeftParts(target, {"chartInfo-XXXXXX.txt", "index-XXXXXX.xml"});
}

bool makeFolder(const wxString &path, int mode) {
  const int allowed = (mode & kMaxFolderMode) | 0700;
  const wxCharBuffer name = path.fn_str();
  return mkdir(name, allowed) == 0 && chmod(name, allowed) == 0;
}

// Each missing folder of the path, with the mode.
bool makeFolders(const wxString &path, int mode) {
  if (wxFileName::DirExists(path)) return true;
  const wxString parent = wxFileName(path).GetPath();
  return !parent.empty() && parent != path && makeFolders(parent, mode) && makeFolder(path, mode);
}

int folderMode(const wxString &path) {
  struct stat info;
  return stat(path.fn_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : 0700;
}

void logError(const char *what, const wxString &path) { wxLogError("%s '%s'.", what, path); }

}  // namespace

wxString normalizedEntryPath(const wxString &name) {
  wxString rel;
  wxStringTokenizer parts(name, "/", wxTOKEN_STRTOK);
  while (parts.HasMoreTokens()) {
    const wxString part = parts.GetNextToken();
    if (part == ".") continue;
    if (!rel.empty()) rel += wxFileName::GetPathSeparator();
    rel += part;
  }
  return rel;
}

UnpackStaging::UnpackStaging(const wxString &targetDir) : m_target(targetDir) {
  struct stat info;
  const bool existed = lstat(m_target.fn_str(), &info) == 0;
  if (!makeChartFolder(m_target)) {
    m_targetRefused = existed;
    if (existed)
      wxLogError("Can not use directory '%s': it is a link or not this user's.", m_target);
    return;
  }
  m_createdTarget = !existed;
  removeLeftFolders(m_target);
  const wxString owned =
      wxString::Format("%s%ld-XXXXXX", kStagingPrefix, static_cast<long>(getpid()));
  std::string folder(join(m_target, owned).fn_str().data());
  if (mkdtemp(folder.data())) m_folder = wxString(folder.c_str(), *wxConvFileName);
}

UnpackStaging::~UnpackStaging() {
  std::error_code ec;
  if (ok()) fs::remove_all(fsPath(m_folder), ec);
  // A target made for this archive goes again when the archive was refused.
  if (m_createdTarget && !m_installed) fs::remove(fsPath(m_target), ec);
}

wxString UnpackStaging::targetPath(const wxString &relPath) const {
  return join(m_target, relPath);
}

wxString UnpackStaging::stagedPath(const wxString &relPath) const {
  return join(m_folder, relPath);
}

bool UnpackStaging::addDirectory(const wxString &relPath, int mode) {
  if (relPath.empty()) return true;
  if (m_fileSet.count(relPath)) return false;
  if (!makeFolders(stagedPath(relPath), mode)) return false;
  m_folders.push_back(relPath);
  return true;
}

bool UnpackStaging::prepareFileFolder(const wxString &relPath, wxString &failed) {
  const wxString folder = wxFileName(relPath).GetPath();
  if (folder.empty() || wxFileName::DirExists(stagedPath(folder))) return true;
  const bool installedThere = wxFileName::DirExists(targetPath(folder));
  const wxString staged = stagedPath(folder);
  if (installedThere ? !makeFolders(staged, kMaxFolderMode) : !makeFolder(staged, kMaxFolderMode)) {
    failed = targetPath(folder);
    return false;
  }
  m_folders.push_back(folder);
  return true;
}

bool UnpackStaging::claimFile(const wxString &relPath) {
  return !wxFileName::DirExists(stagedPath(relPath)) && m_fileSet.insert(relPath).second;
}

void UnpackStaging::addFile(const wxString &relPath) { m_files.push_back(relPath); }

bool UnpackStaging::nothingInTheWay() const {
  for (const wxString &folder : m_folders) {
    const wxString path = targetPath(folder);
    if (wxFileName::Exists(path) && !wxFileName::DirExists(path)) {
      logError("Can not create directory", path);
      return false;
    }
  }
  for (const wxString &file : m_files) {
    if (!wxFileName::DirExists(targetPath(file))) continue;
    logError("Can not create file", targetPath(file));
    return false;
  }
  return true;
}

// Creates each missing folder of the path in the target with the mode its
// staged counterpart was given.
bool UnpackStaging::installFolder(const wxString &relPath,
                                  const std::function<void(const wxString &)> &placed) const {
  wxString prefix;
  wxStringTokenizer parts(relPath, wxFileName::GetPathSeparator(), wxTOKEN_STRTOK);
  while (parts.HasMoreTokens()) {
    prefix = prefix.empty() ? parts.GetNextToken() : join(prefix, parts.GetNextToken());
    if (wxFileName::DirExists(targetPath(prefix))) continue;
    if (!makeFolder(targetPath(prefix), folderMode(stagedPath(prefix)))) {
      logError("Can not create directory", targetPath(prefix));
      return false;
    }
    if (placed) placed(targetPath(prefix));
  }
  return true;
}

bool UnpackStaging::install(const std::function<void(const wxString &)> &placed) {
  if (!ok() || !nothingInTheWay()) return false;
  if (placed && m_createdTarget) placed(m_target);
  for (const wxString &folder : m_folders)
    if (!installFolder(folder, placed)) return false;
  for (const wxString &file : m_files) {
    const bool fresh = !wxFileName::Exists(targetPath(file));
    if (!wxRenameFile(stagedPath(file), targetPath(file), true)) {
      logError("Can not create file", targetPath(file));
      return false;
    }
    if (placed && fresh) placed(targetPath(file));
  }
  m_installed = true;
  return true;
}
