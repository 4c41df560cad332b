// A thumbnail on its way to the data directory: the body is written beside
// the thumbnail file and takes its name only when the transfer completed
// within the size bound, so a cut or oversized body leaves nothing behind.
#pragma once

#include <wx/wfstream.h>

class ThumbnailFile : public wxFFileOutputStream {
 public:
  // Thumbnails are small pictures; a larger body is not one.
  static constexpr size_t kMaxBytes = 1024 * 1024;

  explicit ThumbnailFile(const wxString &path);
  ~ThumbnailFile() override;

  // The transfer completed: the body becomes the thumbnail file. False when
  // it was cut by the bound or could not be written.
  bool commit();

 protected:
  size_t OnSysWrite(const void *buffer, size_t size) override;

 private:
  void discard();

  wxString m_path;
  wxString m_partPath;
  size_t m_written = 0;
  bool m_done = false;
};
