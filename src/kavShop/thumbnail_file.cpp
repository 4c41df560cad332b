/*
 * Counts the bytes going into a private file and refuses the commit once a write would pass
 * kMaxBytes.
 */
#include "thumbnail_file.h"

namespace {

constexpr mode_t kThumbnailMode = 0600;

}  // namespace

ThumbnailFile::ThumbnailFile(const wxString &path) : PrivateFile(path, kThumbnailMode) {}

size_t ThumbnailFile::OnSysWrite(const void *buffer, size_t size) {
  // The flag sticks, so a smaller write after a refused one cannot slip in and leave a body with a
  // gap.
  if (m_overflow || m_written + size > kMaxBytes) {
    m_overflow = true;
    m_lasterror = wxSTREAM_WRITE_ERROR;
    return 0;
  }
  const size_t written = PrivateFile::OnSysWrite(buffer, size);
  m_written += written;
  return written;
}

bool ThumbnailFile::commit() { return !m_overflow && PrivateFile::commit(); }
