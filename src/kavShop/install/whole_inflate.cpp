/*
 * Reads a small deflated entry's raw bytes, inflates them in one call and checks length and
 * checksum. takes() stores the compressed size and checksum that inflate() then uses, so the two
 * calls must come in pairs for the same entry.
 */
#include "whole_inflate.h"

namespace {

constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                                 ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;

// All of the raw data, and nothing beyond what its header states.
bool readAll(zip_file_t *raw, std::vector<char> &buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    const zip_int64_t got = zip_fread(raw, buffer.data() + done, buffer.size() - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  char beyond;
  return zip_fread(raw, &beyond, 1) == 0;
}

}  // namespace

bool WholeInflater::takes(zip_t *zip, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // Without a decompressor every entry is refused here, which leaves the caller to stream it.
  if (!m_decompressor || zip_stat_index(zip, index, 0, &stat) != 0 ||
      (stat.valid & kNeeded) != kNeeded)
    return false;
  if (stat.comp_method != ZIP_CM_DEFLATE || stat.encryption_method != ZIP_EM_NONE ||
      stat.size > kWholeEntryBytes || stat.comp_size > kWholeEntryBytes)
    return false;
  m_compressed = stat.comp_size;
  m_crc = stat.crc;
  return true;
}

FileJob::Result WholeInflater::inflate(zip_file_t *raw, zip_uint64_t declared) {
  m_in.resize(static_cast<size_t>(m_compressed));
  m_out.resize(static_cast<size_t>(declared));
  // Stays 0 on every failing return, so size() never offers a partial entry.
  m_size = 0;
  if (!readAll(raw, m_in)) return FileJob::CannotRead;
  size_t inflated = 0;
  const libdeflate_result result = libdeflate_deflate_decompress(
      m_decompressor, m_in.data(), m_in.size(), m_out.data(), m_out.size(), &inflated);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return FileJob::TooLong;
  // Given a place to store the count, libdeflate reports success even for output shorter than the
  // buffer, so the length is compared too.
  if (result != LIBDEFLATE_SUCCESS || inflated != declared ||
      libdeflate_crc32(0, m_out.data(), inflated) != m_crc)
    return FileJob::CannotRead;
  m_size = inflated;
  return FileJob::Written;
}
