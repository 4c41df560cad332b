// Unpacking a downloaded chart-set archive into its chart directory.
#pragma once

#include <wx/string.h>

#include "shop_settings.h"

// Unpacks every entry of the zip archive below targetDir. True when at least
// one file was written and nothing failed. The archive is refused whole when
// its end record, central directory and local headers disagree, or when one
// entry would land outside targetDir (absolute names, ".." components,
// symbolic links). Entries are checked and unpacked one by one into a staging
// folder inside targetDir and renamed into place only when all have passed,
// so a refused or damaged archive leaves the installed files as they were.
bool ExtractZipFiles(const wxString &archivePath, const wxString &targetDir);

enum class UnzipOutcome {
  Installed,
  Failed,   // damaged, unsafe or cut short: a fresh download may do
  Refused,  // no download of the same archive can do: it would unpack to more
            // than the bounds allow or than the target's disk holds, or names
            // a file twice
};

// ExtractZipFiles, telling a refusal from a failure. Besides the checks
// above the archive is held to bounds on what it unpacks to: every entry's
// size as declared and as read, the whole at most kMaxUnpackedBytes and at
// most kMaxUnpackRatio times the archive's size, and no more than the
// target's disk has free.
// The entries' data is written on up to `threads` threads at once.
UnzipOutcome unzipArchive(const wxString &archivePath, const wxString &targetDir,
                          long threads = ShopSettings().unpackThreads);

constexpr unsigned long long kMaxUnpackedBytes = 4ULL << 30;
constexpr unsigned long long kMaxUnpackRatio = 100;
// Below this the ratio is not asked: a small set of charts cannot fill a disk.
constexpr unsigned long long kRatioFreeBytes = 64ULL << 20;
