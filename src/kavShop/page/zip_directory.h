// The central directory of a zip archive, read byte by byte: the names and
// types as the archive stores them, before any toolkit rewrites them.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

struct ZipDirectoryEntry {
  std::string rawName;  // the stored name bytes
  bool symlink = false;
};

// False when the archive has no readable central directory (e.g. a file cut
// short) or it does not fit the file.
bool readZipDirectory(const wxString &archivePath, std::vector<ZipDirectoryEntry> &entries);

// False for a name that is absolute (also with a drive letter) or holds a
// ".." component: it would be written outside the target directory.
bool isContainedEntryName(const std::string &rawName);
