/*
 * Serves byte ranges from the kept part when it holds them whole, else from the source: by `pread`
 * on the descriptor found at construction, or through the locked stream when there is none.
 */
#include "row_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include <wx/wfstream.h>

namespace {

// The file descriptor of a file stream, seen through any filter streams
// (the chart's buffered stream) laid over it; -1 for other streams.
int fileDescriptorOf(wxInputStream &stream) {
  wxInputStream *s = &stream;
  while (auto *filter = dynamic_cast<wxFilterInputStream *>(s)) s = filter->GetFilterInputStream();
  auto *file = dynamic_cast<wxFileInputStream *>(s);
  return file && file->IsOk() && file->GetFile() ? file->GetFile()->fd() : -1;
}

}  // namespace

RowSource::RowSource(wxInputStream &stream) : m_stream(stream), m_fd(fileDescriptorOf(stream)) {
  const wxFileOffset length = stream.GetLength();
  m_size = length == wxInvalidOffset ? 0 : uint64_t(length);
}

bool RowSource::read(uint64_t offset, uint8_t *out, size_t n) {
  // Subtracting, not adding, avoids overflow: with 100 bytes kept from 1000, 20 bytes at 1090
  // exceed the 10 left and go to the source.
  if (offset >= m_kept_from && offset - m_kept_from <= m_kept.size() &&
      n <= m_kept.size() - (offset - m_kept_from)) {
    if (n > 0) std::memcpy(out, m_kept.data() + (offset - m_kept_from), n);
    return true;
  }
  return readSource(offset, out, n);
}

bool RowSource::keep(uint64_t from, uint64_t to) {
  // An unknown length counts as 0, so nothing is kept then.
  if (to <= from || to > m_size) return false;
  try {
    std::vector<uint8_t> bytes(size_t(to - from));
    if (!readSource(from, bytes.data(), bytes.size())) return false;
    // Replaced only after a full read, so a failure leaves the former part; no lock guards this,
    // so no `read` may run meanwhile.
    m_kept = std::move(bytes);
    m_kept_from = from;
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool RowSource::readSource(uint64_t offset, uint8_t *out, size_t n) {
  if (m_fd < 0) return readStream(offset, out, n);
  while (n > 0) {
    const ssize_t got = pread(m_fd, out, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means end of file: the call fails, though `out` may be partly filled.
    if (got <= 0) return false;
    out += got;
    offset += uint64_t(got);
    n -= size_t(got);
  }
  return true;
}

bool RowSource::readStream(uint64_t offset, uint8_t *out, size_t n) {
  std::lock_guard<std::mutex> lock(m_stream_lock);
  // Clears the error state an earlier read past the end left behind.
  if (!m_stream.IsOk()) m_stream.Reset();
  if (m_stream.TellI() != wxFileOffset(offset) &&
      m_stream.SeekI(wxFileOffset(offset), wxFromStart) == wxInvalidOffset)
    return false;
  if (n == 0) return true;
  m_stream.Read(out, n);
  return m_stream.LastRead() == n;
}
