// The layout of a zip archive as its end records state it, read byte by
// byte: the end record closes the file, the central directory fills exactly
// the bytes between its start and the end records, and holds as many entries
// as they count. Archives of the 64-bit extension (past 4 GiB or 65,535
// entries, or streamed by common tools) carry a second end record and a
// locator between the directory and the classic end record; both records
// must agree with each other and with the directory.
#pragma once

#include <string>
#include <vector>

// The stored name bytes of every central directory entry, in order. False
// for a file cut short, a directory whose stated size, offset or count
// disagrees with what it holds or with the other end record, bytes between
// the directory and the end records, more than one end record, or a split
// archive.
bool readZipDirectoryNames(int fd, std::vector<std::string> &names);

// False for a name that is absolute (also with a drive letter) or holds a
// ".." component: it would be written outside the target directory.
bool isContainedEntryName(const std::string &rawName);
