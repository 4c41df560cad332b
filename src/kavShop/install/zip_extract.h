// Unpacking a downloaded chart-set archive into its chart directory.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <functional>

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
            // than the bounds allow or than the target's disk holds, names a
            // file twice, or its target is a link or another user's folder
  Cancelled,  // the caller asked it to stop; the installed files are as they were
};

// ExtractZipFiles, telling a refusal from a failure. Besides the checks
// above the archive is held to bounds on what it unpacks to: every entry's
// size as declared and as read, the whole at most kMaxUnpackedBytes and at
// most kMaxUnpackRatio times the archive's size, and no more than the
// target's disk has free.
// The entries' data is written on up to `threads` threads at once.
struct UnpackRequest;
UnzipOutcome unzipArchive(const wxString &archivePath, const wxString &targetDir,
                          long threads = ShopSettings().unpackThreads);
UnzipOutcome unzipArchive(const wxString &archivePath, const wxString &targetDir, long threads,
                          const UnpackRequest &request);

constexpr unsigned long long kMaxUnpackedBytes = 4ULL << 30;
constexpr unsigned long long kMaxUnpackRatio = 100;
// Below this the ratio is not asked: a small set of charts cannot fill a disk.
constexpr unsigned long long kRatioFreeBytes = 64ULL << 20;

// What the caller asks of one unpack besides the archive: how much of the
// set's bounds this archive may take, and the caller's ears. The callbacks
// run on the caller's thread; any may be empty.
struct UnpackRequest {
  // At most this much unpacked, and at least this much left free on the
  // target's disk afterwards.
  unsigned long long maxBytes = kMaxUnpackedBytes;
  unsigned long long reserveBytes = 0;
  // A file's data is being written: its name, and its place among the
  // archive's files. Called at least once per file, in entry order.
  std::function<void(const wxString &fileName, size_t position, size_t files)> fileStarted;
  // Asked between entries; true stops the unpack there, with the installed
  // files as they were.
  std::function<bool()> cancelled;
  // A file or folder the unpack created under its final name, where nothing
  // was before.
  std::function<void(const wxString &path)> placed;
};
