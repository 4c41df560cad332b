/*
 * Lets libzip read an archive through pread on a descriptor the caller owns. openZipOnDescriptor
 * puts the file's size and a private read position into a heap FdSource and wraps it with callback
 * in a zip source. From then on libzip drives everything through callback's commands, of which
 * ZIP_SOURCE_FREE is the last and deletes the state.
 */
#include "zip_fd_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct FdSource {
  int fd;
  // Taken once from fstat at opening; bytes appended to the file later are never read.
  zip_uint64_t size = 0;
  zip_uint64_t position = 0;
  zip_error_t error;
};

// Records errno too, so call it straight after the failed system call.
zip_int64_t fail(FdSource &source, int zipError) {
  zip_error_set(&source.error, zipError, errno);
  return -1;
}

zip_int64_t readAt(FdSource &source, void *data, zip_uint64_t length) {
  // A position at or past the end gives 0 instead of wrapping round. With size 100, position 90
  // and length 64, 10 bytes are wanted.
  const zip_uint64_t left = source.position < source.size ? source.size - source.position : 0;
  const size_t wanted = static_cast<size_t>(length < left ? length : left);
  size_t done = 0;
  while (done < wanted) {
    const ssize_t got = pread(source.fd, static_cast<char *>(data) + done, wanted - done,
                              static_cast<off_t>(source.position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(source, ZIP_ER_READ);
    // The file became shorter than `size`: the bytes read so far are returned as a short read.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  source.position += done;
  return static_cast<zip_int64_t>(done);
}

zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command) {
  FdSource &source = *static_cast<FdSource *>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      source.position = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return readAt(source, data, length);
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
      if (!stat) return -1;
      zip_stat_init(stat);
      stat->size = source.size;
      stat->valid |= ZIP_STAT_SIZE;
      // libzip expects the count of bytes written into `data` here, not 0.
      return sizeof(*stat);
    }
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to =
          zip_source_seek_compute_offset(source.position, source.size, data, length, &source.error);
      if (to < 0) return -1;
      source.position = static_cast<zip_uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(source.position);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source.error);
      delete &source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

ZipHandle openZipOnDescriptor(int fd, int flags) {
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size < 0) return nullptr;
  auto *state = new FdSource{fd, static_cast<zip_uint64_t>(info.st_size), 0, {}};
  zip_error_init(&state->error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *source = zip_source_function_create(callback, state, &error);
  // Without a source nothing will send ZIP_SOURCE_FREE, so the state is deleted here.
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
    zip_error_fini(&error);
    return nullptr;
  }
  // On success the handle owns the source, and discarding it frees both.
  ZipHandle zip(zip_open_from_source(source, flags | ZIP_RDONLY, &error));
  // A source libzip did not take is still ours to free, and frees the state.
  if (!zip) zip_source_free(source);
  zip_error_fini(&error);
  return zip;
}
