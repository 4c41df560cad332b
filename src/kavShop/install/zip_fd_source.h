// A libzip handle on an open file descriptor that reads with pread: any
// number of handles, on any threads, share the one descriptor of the file
// whose layout was checked, and none depends on the file's name, which
// another process may have given to another file since.
#pragma once

#include <zip.h>

#include <memory>

struct ZipDiscard {
  void operator()(zip_t *zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

// The archive on `fd`, which stays the caller's and must outlive the
// handle; `flags` as for zip_open (ZIP_CHECKCONS). Null when libzip refuses it.
ZipHandle openZipOnDescriptor(int fd, int flags);
