// A thumbnail on its way to the data directory: a private file that takes
// the thumbnail's name only when the transfer completed within the size
// bound, so a cut or oversized body leaves nothing behind.
#pragma once

#include "private_files.h"

class ThumbnailFile : public PrivateFile {
 public:
  // Thumbnails are small pictures; a larger body is not one.
  static constexpr size_t kMaxBytes = 1024 * 1024;

  explicit ThumbnailFile(const wxString &path);

  // The transfer completed: the body becomes the thumbnail file. False when
  // it went beyond the bound or could not be written.
  bool commit();

 protected:
  size_t OnSysWrite(const void *buffer, size_t size) override;

 private:
  size_t m_written = 0;
  bool m_overflow = false;
};
