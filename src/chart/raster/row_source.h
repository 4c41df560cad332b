// Where a raster's row bytes come from. A chart file underneath the stream
// is read with positioned reads, which need neither a lock nor a seek, so
// render threads read their rows side by side; any other stream is read
// under a lock, with a seek when it is not already at the row. A part read
// whole and kept is served from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <wx/stream.h>

class RowSource {
 public:
  explicit RowSource(wxInputStream &stream);

  // The length of the file or stream; 0 when it cannot be told.
  uint64_t size() const { return m_size; }
  // `n` bytes from `offset`; false when they cannot all be read.
  bool read(uint64_t offset, uint8_t *out, size_t n);
  // Reads [from, to) now, in one read, and serves later reads inside it
  // from memory; false, and nothing kept, when it cannot be read or had.
  bool keep(uint64_t from, uint64_t to);

 private:
  bool readSource(uint64_t offset, uint8_t *out, size_t n);
  bool readStream(uint64_t offset, uint8_t *out, size_t n);

  wxInputStream &m_stream;
  int m_fd = -1;
  uint64_t m_size = 0;
  std::mutex m_stream_lock;
  uint64_t m_kept_from = 0;
  std::vector<uint8_t> m_kept;
};
