// Files the shop writes where another local user might have put a link:
// each is created afresh under a name no one else can have chosen
// (exclusively, mode given, links never followed) and renamed over its final
// name only once complete, so a link there is replaced, never written through.
#pragma once

#include <sys/types.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <string>
#include <vector>

// An output stream into a fresh file beside `path`, named after the file,
// the writing process and a random part ("A1.kav-part-<pid>-XXXXXX.BZB");
// renamed to `path` by commit(). Removed when it goes uncommitted, and by
// sweepLeftParts() when its process was killed.
class PrivateFile : public wxOutputStream {
 public:
  PrivateFile(const wxString &path, mode_t mode);
  ~PrivateFile() override;

  bool IsOk() const override { return m_fd >= 0 && wxOutputStream::IsOk(); }
  // Closes the file and renames it to its final name; false when a write,
  // the close or the rename failed.
  bool commit();
  // What the file holds so far.
  long long size() const { return m_size; }
  // Drops what follows the first `offset` bytes and writes on from there;
  // false (and the stream failed) when that cannot be done.
  bool restartAt(long long offset);

 protected:
  size_t OnSysWrite(const void *buffer, size_t size) override;

 private:
  void discard();

  wxString m_path;
  std::string m_part;
  int m_fd = -1;
  bool m_failed = false;
  long long m_size = 0;
};

// Writes the whole file so; false when any part of it failed, and then the
// file that was there stays as it was.
bool writePrivateFile(const wxString &path, const std::string &bytes, mode_t mode);
// Copies `source` so to `path`.
bool copyPrivateFile(const wxString &source, const wxString &path, mode_t mode);

// Creates a chart folder (one level, mode 0755 whatever the umask) when
// missing. One that exists must be a folder of this user's, not a link:
// in a shared folder another user may have planted either.
bool makeChartFolder(const wxString &path);

// Whether the process of this id runs (also as another user's).
bool processRuns(long pid);
// Removes the parts in `dir` that no running process owns: those of
// PrivateFile whose process has gone, and those of an earlier version,
// whose names carry no process id, matching one of `earlierParts` (names
// with "XXXXXX" for their random part, e.g. "index-XXXXXX.xml").
void sweepLeftParts(const wxString &dir, const std::vector<std::string> &earlierParts = {});
