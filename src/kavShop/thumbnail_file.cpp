#include "thumbnail_file.h"

#include <wx/filefn.h>

ThumbnailFile::ThumbnailFile(const wxString &path)
    : wxFFileOutputStream(path + ".part", "wb"), m_path(path), m_partPath(path + ".part") {}

ThumbnailFile::~ThumbnailFile() { discard(); }

size_t ThumbnailFile::OnSysWrite(const void *buffer, size_t size) {
  if (m_written + size > kMaxBytes) {
    m_lasterror = wxSTREAM_WRITE_ERROR;
    return 0;
  }
  const size_t written = wxFFileOutputStream::OnSysWrite(buffer, size);
  m_written += written;
  return written;
}

bool ThumbnailFile::commit() {
  if (m_done) return false;
  const bool whole = IsOk() && Close();
  m_done = whole && wxRenameFile(m_partPath, m_path, true);
  if (!m_done) discard();
  return m_done;
}

void ThumbnailFile::discard() {
  if (m_done) return;
  m_done = true;
  Close();
  if (wxFileExists(m_partPath)) wxRemoveFile(m_partPath);
}
