// Inflating a deflated entry of a few MiB in one call with libdeflate, some
// three times faster than zlib's streaming inflate on chart data, at the
// cost of holding the entry whole; larger entries are streamed.
#pragma once

#include <libdeflate.h>
#include <zip.h>

#include <cstdint>
#include <vector>

#include "entry_writer.h"

// Both the entry's data and what it inflates to at most this; it bounds the
// memory of each unpacking thread.
constexpr zip_uint64_t kWholeEntryBytes = 4 << 20;

class WholeInflater {
 public:
  WholeInflater() : m_decompressor(libdeflate_alloc_decompressor()) {}
  ~WholeInflater() { libdeflate_free_decompressor(m_decompressor); }
  WholeInflater(const WholeInflater &) = delete;
  WholeInflater &operator=(const WholeInflater &) = delete;

  // Whether the entry is one to inflate whole: deflated, not encrypted,
  // within kWholeEntryBytes as its central header states.
  bool takes(zip_t *zip, zip_uint64_t index);
  // The entry taken last, read through `raw` (opened with ZIP_FL_COMPRESSED)
  // and inflated into data(): Written when it inflates to exactly `declared`
  // bytes with the checksum its headers state; TooLong when it holds more.
  FileJob::Result inflate(zip_file_t *raw, zip_uint64_t declared);
  const char *data() const { return m_out.data(); }
  size_t size() const { return m_size; }

 private:
  libdeflate_decompressor *m_decompressor;
  zip_uint64_t m_compressed = 0;
  uint32_t m_crc = 0;
  std::vector<char> m_in, m_out;
  size_t m_size = 0;
};
