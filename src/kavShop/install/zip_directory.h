// The layout of a zip archive as its end record states it, read byte by byte:
// the end record closes the file, the central directory fills exactly the
// bytes between its start and the end record, and holds as many entries as
// the end record counts.
#pragma once

#include <string>
#include <vector>

enum class ZipLayout {
  Sound,
  Broken,  // a file cut short, a directory whose stated size, offset or
           // count disagrees with what it holds, bytes between the directory
           // and the end record, more than one end record
  Zip64,   // needs the 64-bit extension (more than 65,535 entries or over
           // 4 GiB), which no chart-set archive uses
};

// The stored name bytes of every central directory entry, in order, when
// the layout is sound.
ZipLayout readZipDirectoryNames(int fd, std::vector<std::string> &names);

// False for a name that is absolute (also with a drive letter) or holds a
// ".." component: it would be written outside the target directory.
bool isContainedEntryName(const std::string &rawName);
