/*
 * Converts a chart held in memory from one layout to the other and wraps that in file reading and
 * writing. convertKap checks the header's end, the row table's place, the row count and each
 * offset before it touches its output. Then it inserts padding after the header and adds the same
 * amount to each offset. convertKapFile writes only after a successful conversion, so bad input
 * leaves an existing output as it was.
 */
#include "kap_convert.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace bapfix {
namespace {

// Row offsets and the table pointer are 32-bit; the padding adds up to 7 bytes
// and the closing entries up to 8.
constexpr size_t kMaxFileSize = 0xFFFFFF00u;

uint32_t be32(const std::vector<uint8_t> &f, size_t at) {
  return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
}

void appendBe32(std::vector<uint8_t> &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The RA height of the header's BSB line, or -1 when it has none.
long headerHeight(const std::vector<uint8_t> &kap, size_t eof) {
  const std::string text(kap.begin(), kap.begin() + long(eof));
  const size_t bsb = text.find("BSB/");
  if (bsb == std::string::npos) return -1;
  // The search does not stop at the line end, so RA= on a continuation line is found too.
  const size_t ra = text.find("RA=", bsb);
  if (ra == std::string::npos) return -1;
  long width = 0, height = 0;
  if (std::sscanf(text.c_str() + ra + 3, "%ld,%ld", &width, &height) != 2) return -1;
  return height;
}

constexpr size_t kChunk = 4 << 20;

bool readWhole(const std::string &in, std::vector<uint8_t> &kap, std::string &error,
               const ConvertProgress &progress) {
  // Opened at the end so that tellg gives the size, which is checked before memory is taken for
  // it.
  std::ifstream file(in, std::ios::binary | std::ios::ate);
  if (!file) {
    error = "cannot open " + in;
    return false;
  }
  const std::streamoff size = file.tellg();
  if (size < 0 || size > std::streamoff(kMaxFileSize)) {
    error = in + ": file too large for 32-bit row offsets";
    return false;
  }
  file.seekg(0);
  kap.resize(size_t(size));
  for (size_t done = 0; done < kap.size(); done += kChunk) {
    // Called before each chunk with the bytes done so far, so the total itself is never reported
    // as done.
    if (progress) progress("reading", done, kap.size());
    const size_t n = std::min(kChunk, kap.size() - done);
    if (!file.read(reinterpret_cast<char *>(kap.data() + done), std::streamsize(n))) {
      error = "cannot read " + in;
      return false;
    }
  }
  return true;
}

bool writeWhole(const std::string &out, const std::vector<uint8_t> &bap,
                const ConvertProgress &progress) {
  std::FILE *f = std::fopen(out.c_str(), "wb");
  if (!f) return false;
  bool whole = true;
  for (size_t done = 0; whole && done < bap.size(); done += kChunk) {
    if (progress) progress("writing", done, bap.size());
    const size_t n = std::min(kChunk, bap.size() - done);
    whole = std::fwrite(bap.data() + done, 1, n, f) == n;
  }
  // fclose comes first so that it runs even after a failed write. It also flushes, so its own
  // failure counts as a failed file.
  return std::fclose(f) == 0 && whole;
}

}  // namespace

bool convertKap(const std::vector<uint8_t> &kap, std::vector<uint8_t> &bap, std::string &error) {
  const void *mark = kap.empty() ? nullptr : std::memchr(kap.data(), 0x1A, kap.size());
  if (!mark) {
    error = "no 0x1A after the header text";
    return false;
  }
  const size_t eof = size_t(static_cast<const uint8_t *>(mark) - kap.data());
  const size_t rowsStart = eof + 3;
  // Has to precede the reads of the two bytes after 0x1A and of the last four bytes.
  if (kap.size() < rowsStart + 4) {
    error = "file ends right after the header";
    return false;
  }
  if (kap[eof + 1] != 0x00 || kap[eof + 2] < 1 || kap[eof + 2] > 7) {
    error = "the header's 0x1A is not followed by 0x00 and a bits-per-pixel byte of 1 to 7";
    return false;
  }
  if (kap.size() > kMaxFileSize) {
    error = "file too large for 32-bit row offsets";
    return false;
  }
  // The last four bytes point back at the table, which fills the space up to them with 4-byte
  // offsets. In a file of 1000 bytes with a pointer of 796, (996 - 796) / 4 gives 50 rows.
  const size_t tableEnd = kap.size() - 4;
  const uint32_t table = be32(kap, tableEnd);
  if (table < rowsStart || table > tableEnd || (tableEnd - table) % 4 != 0) {
    error = "the row table pointer does not point at a table before the file's end";
    return false;
  }
  const size_t height = (tableEnd - table) / 4;
  const long declared = headerHeight(kap, eof);
  // A header without a readable height gives -1 and skips this comparison.
  if (declared >= 0 && size_t(declared) != height) {
    error = "the row table holds " + std::to_string(height) + " rows, the header says " +
            std::to_string(declared);
    return false;
  }
  std::vector<uint32_t> offsets;
  offsets.reserve(height);
  uint32_t previous = uint32_t(rowsStart);
  for (size_t k = 0; k < height; ++k) {
    const uint32_t o = be32(kap, table + 4 * k);
    // Offsets may repeat but not fall back, and each must stay before the table.
    if (o < previous || o >= table) {
      error = "row " + std::to_string(k) + " has an offset outside the raster data";
      return false;
    }
    offsets.push_back(o);
    previous = o;
  }

  // Makes the padded header end on a multiple of 8: eof = 100 leaves remainder 4, so 3 zeros
  // follow and the next byte sits at 104. eof = 103 needs none.
  const uint32_t pad = uint32_t(7 - eof % 8);
  bap.assign(kap.begin(), kap.begin() + long(eof) + 1);
  bap.insert(bap.end(), pad, 0x00);
  bap.insert(bap.end(), kap.begin() + long(eof) + 1, kap.begin() + long(table));
  for (uint32_t o : offsets) appendBe32(bap, o + pad);
  const uint32_t newTable = table + pad;
  appendBe32(bap, newTable);
  // The entries so far (rows and the closing table offset) end in a whole
  // pair only for odd heights; those get a trailer of their own.
  if ((height + 1) % 2 == 0) {
    // With 3 rows there are 4 entries and these two follow; with 4 rows the 5 entries stand alone.
    // Either way the file's last four bytes hold newTable.
    appendBe32(bap, 0);
    appendBe32(bap, newTable);
  }
  return true;
}

bool convertKapFile(const std::string &in, const std::string &out, std::string &error,
                    const ConvertProgress &progress) {
  std::error_code ec;
  // An output that does not exist yet makes this false, so the error code is left unread.
  if (std::filesystem::equivalent(in, out, ec)) {
    error = out + " is the input itself; name another output";
    return false;
  }
  std::vector<uint8_t> kap;
  if (!readWhole(in, kap, error, progress)) return false;
  std::vector<uint8_t> bap;
  if (!convertKap(kap, bap, error)) {
    error = in + ": " + error;
    return false;
  }
  if (!writeWhole(out, bap, progress)) {
    // A half-written chart goes; a device named as the output stays.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(out, ec)))
      std::remove(out.c_str());
    error = "cannot write " + out;
    return false;
  }
  return true;
}

std::string defaultBapName(const std::string &in) {
  // The slash test rules out a dot in a folder name: `v1.2/inner` has its last dot before the
  // slash and becomes `v1.2/inner.BAP`.
  const size_t dot = in.rfind('.');
  const bool kap = dot != std::string::npos && in.find('/', dot) == std::string::npos &&
                   strcasecmp(in.c_str() + dot, ".KAP") == 0;
  return (kap ? in.substr(0, dot) : in) + ".BAP";
}

}  // namespace bapfix
