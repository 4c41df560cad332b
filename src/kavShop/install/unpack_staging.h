// The folder inside a chart directory into which an archive is unpacked
// before any of it is installed: entries land there as they are checked, and
// only when every entry has passed are they moved into the chart directory.
// A refused archive leaves the chart directory as it was.
#pragma once

#include <wx/string.h>

#include <functional>
#include <set>
#include <vector>

class UnpackStaging {
 public:
  // Creates the folder, named after this process so that no other host
  // removes it, and removes those left by hosts that no longer run; the
  // target directory itself is created (that one level) when missing.
  // ok() tells whether both worked.
  explicit UnpackStaging(const wxString &targetDir);
  // Removes the folder with whatever is still in it.
  ~UnpackStaging();
  UnpackStaging(const UnpackStaging &) = delete;
  UnpackStaging &operator=(const UnpackStaging &) = delete;

  bool ok() const { return !m_folder.empty(); }
  // The target is there but a link or another user's folder: no download
  // makes it usable.
  bool targetRefused() const { return m_targetRefused; }
  // Where an entry's relative path lands when installed, for messages.
  wxString targetPath(const wxString &relPath) const;
  // Where the entry is written now.
  wxString stagedPath(const wxString &relPath) const;

  // A directory entry: the folder with all missing parents and that mode
  // (at most 0755, at least 0700). False also where a file entry named it.
  bool addDirectory(const wxString &relPath, int mode);
  // Makes the staged folder of a file entry when it is missing, with mode
  // 0755: with all its parents when the target has that folder already,
  // else only itself, so that its parent must come from an earlier entry.
  // False with the folder's installed path in `failed`.
  bool prepareFileFolder(const wxString &relPath, wxString &failed);
  // A file entry's path, before it is written; false when an earlier entry
  // named the same file or folder.
  bool claimFile(const wxString &relPath);
  // The file entry has been written completely at stagedPath().
  void addFile(const wxString &relPath);

  // Moves everything into the target directory: folders are created there
  // with the staged folders' modes, files renamed over what was installed.
  // Nothing moves when something is in the way. False with its log line.
  // `placed` hears of each file and folder made where nothing was.
  bool install(const std::function<void(const wxString &path)> &placed = {});

 private:
  bool nothingInTheWay() const;
  bool installFolder(const wxString &relPath,
                     const std::function<void(const wxString &)> &placed) const;

  wxString m_target;
  wxString m_folder;
  bool m_createdTarget = false;
  bool m_targetRefused = false;
  bool m_installed = false;
  std::vector<wxString> m_folders;
  std::vector<wxString> m_files;
  std::set<wxString> m_fileSet;
};

// An entry name as a relative path: empty and "." components dropped, and a
// directory entry's trailing separator.
wxString normalizedEntryPath(const wxString &name);
