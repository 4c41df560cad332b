/*
 * Records paths in the order they were placed and removes them in reverse, so callers must add a
 * folder before its contents.
 */
#include "placed_paths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>

void PlacedPaths::add(const wxString &path) {
  m_paths.push_back(path);
  struct stat info;
  // lstat does not follow links, so a link adds no bytes.
  if (lstat(path.fn_str(), &info) == 0 && S_ISREG(info.st_mode))
    m_fileBytes += static_cast<unsigned long long>(info.st_size);
}

void PlacedPaths::takeBack() {
  for (auto it = m_paths.rbegin(); it != m_paths.rend(); ++it) {
    struct stat info;
    // A path already gone is skipped without an error.
    if (lstat(it->fn_str(), &info) != 0) continue;
    const bool folder = S_ISDIR(info.st_mode);
    const int removed = folder ? rmdir(it->fn_str()) : unlink(it->fn_str());
    if (removed != 0 && !(folder && (errno == ENOTEMPTY || errno == EEXIST)))
      wxLogError("Can not remove file '%s'.", *it);
  }
  clear();
}

void PlacedPaths::clear() {
  m_paths.clear();
  m_fileBytes = 0;
}
