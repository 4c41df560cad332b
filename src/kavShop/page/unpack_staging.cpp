/*
 * Collects an archive's folders and files in a temporary folder inside the target and then moves
 * them into place. Folders come from addDirectory or prepareFileFolder, each file is written at
 * its stagedPath and recorded with addFile, and install checks for collisions before it changes
 * anything outside the staging folder. The destructor removes that folder whatever the outcome.
 */
#include "unpack_staging.h"

#include <stdlib.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char kStagingPrefix[] = ".kav-unpack-";

fs::path fsPath(const wxString &path) { return fs::path(path.fn_str().data()); }

wxString join(const wxString &dir, const wxString &relPath) {
  return dir + wxFileName::GetPathSeparator() + relPath;
}

// A staging folder left behind by an unpack that was cut short (the host was
// killed) is removed; without links followed, so only it goes.
void removeLeftFolders(const wxString &target) {
  std::error_code ec;
  // Matches are gathered first and removed afterwards, so the directory does not change while it
  // is being iterated.
  std::vector<fs::path> left;
  for (fs::directory_iterator it(fsPath(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kStagingPrefix, 0) == 0 && it->is_directory(ec) && !it->is_symlink(ec))
      left.push_back(it->path());
  }
  for (const fs::path &folder : left) fs::remove_all(folder, ec);
}

void logError(const char *what, const wxString &path) { wxLogError("%s '%s'.", what, path); }

}  // namespace

// Empty and "." parts fall away and the platform's separator is used: "./a//b/" becomes "a/b"
// where that is a slash. An entry such as "./" gives an empty path, which addDirectory accepts as
// the target itself.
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
  if (!wxFileName::DirExists(m_target)) {
    if (!wxFileName::Mkdir(m_target, 0777)) return;
    m_createdTarget = true;
  }
  removeLeftFolders(m_target);
  // mkdtemp writes the unique name over the X characters, so it needs a writable string. If it
  // fails, m_folder stays empty.
  std::string folder(join(m_target, wxString(kStagingPrefix) + "XXXXXX").fn_str().data());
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
  const wxString staged = stagedPath(relPath);
  if (!wxFileName::DirExists(staged) && !wxFileName::Mkdir(staged, mode, wxPATH_MKDIR_FULL))
    return false;
  m_folders.push_back(relPath);
  return true;
}

bool UnpackStaging::prepareFileFolder(const wxString &relPath, wxString &failed) {
  const wxString folder = wxFileName(relPath).GetPath();
  if (folder.empty() || wxFileName::DirExists(stagedPath(folder))) return true;
  const bool installedThere = wxFileName::DirExists(targetPath(folder));
  // Missing parents are created only if the folder already exists in the target. For "a/b/c.txt"
  // with no a/b there, just b is made, which fails unless a has been staged.
  if (!wxFileName::Mkdir(stagedPath(folder), 0777, installedThere ? wxPATH_MKDIR_FULL : 0)) {
    failed = targetPath(folder);
    return false;
  }
  m_folders.push_back(folder);
  return true;
}

void UnpackStaging::addFile(const wxString &relPath) {
  // A path that occurs twice is listed once; a second rename would fail because the staged file
  // has already moved.
  if (m_fileSet.insert(relPath).second) m_files.push_back(relPath);
}

// Looks for a file where a folder is needed and for a folder where a file is needed. An existing
// file under a file's name is no obstacle, since install overwrites it.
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
bool UnpackStaging::installFolder(const wxString &relPath) const {
  wxString prefix;
  wxStringTokenizer parts(relPath, wxFileName::GetPathSeparator(), wxTOKEN_STRTOK);
  while (parts.HasMoreTokens()) {
    // The prefix grows by one level per pass, "a" and then "a/b", so each parent exists before its
    // child is created.
    prefix = prefix.empty() ? parts.GetNextToken() : join(prefix, parts.GetNextToken());
    if (wxFileName::DirExists(targetPath(prefix))) continue;
    std::error_code ec;
    if (!fs::create_directory(fsPath(targetPath(prefix)), fsPath(stagedPath(prefix)), ec)) {
      logError("Can not create directory", targetPath(prefix));
      return false;
    }
  }
  return true;
}

bool UnpackStaging::install() {
  if (!ok() || !nothingInTheWay()) return false;
  // Folders come before files, because a rename needs its destination folder to exist.
  for (const wxString &folder : m_folders)
    if (!installFolder(folder)) return false;
  for (const wxString &file : m_files) {
    if (!wxRenameFile(stagedPath(file), targetPath(file), true)) {
      logError("Can not create file", targetPath(file));
      return false;
    }
  }
  // Tells the destructor to keep a target folder that was created for this archive.
  m_installed = true;
  return true;
}
