/*
 * Reads a zip file's central directory from its raw bytes and judges entry names. readZipDirectory
 * finds the end record near the end of the file, loads the directory it points at in one read and
 * walks the headers to fill the list. Entries found before a broken header remain in the list, so
 * its content counts only when the result is true. isContainedEntryName looks at a name alone and
 * touches no file.
 */
#include "zip_directory.h"

#include <wx/ffile.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kMaxCommentSize = 0xFFFF;
// No chart-set archive comes near this; a larger directory is not trusted.
constexpr uint32_t kMaxDirectoryBytes = 16u << 20;
constexpr unsigned kMadeByUnix = 3;
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixSymlink = 0120000;

uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char *p) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the sign
  // bit of an int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool readAt(wxFFile &file, wxFileOffset offset, std::vector<unsigned char> &buffer) {
  return file.Seek(offset) && file.Read(buffer.data(), buffer.size()) == buffer.size();
}

// The end record: where the directory starts and how long it is.
bool findDirectory(wxFFile &file, wxFileOffset fileSize, uint32_t &offset, uint32_t &size) {
  // The 22-byte record may be followed by a comment of up to 65535 bytes, so it starts within the
  // last 65557 bytes; a shorter file is read whole.
  const size_t tail =
      static_cast<size_t>(std::min<wxFileOffset>(fileSize, kEndRecordSize + kMaxCommentSize));
  if (tail < kEndRecordSize) return false;
  std::vector<unsigned char> buffer(tail);
  if (!readAt(file, fileSize - static_cast<wxFileOffset>(tail), buffer)) return false;
  // Searches backwards. The + 1 pairs with the decrement in the condition, so position 0 is tested
  // without wrapping: a tail of 22 starts pos at 1 and runs the body once, at 0.
  for (size_t pos = tail - kEndRecordSize + 1; pos-- > 0;) {
    if (le32(&buffer[pos]) != kEndSignature) continue;
    size = le32(&buffer[pos + 12]);
    offset = le32(&buffer[pos + 16]);
    // The sum is formed as wxFileOffset because two 32-bit values could wrap to a small one. The
    // size limit holds before the caller allocates the buffer.
    return static_cast<wxFileOffset>(offset) + size <= fileSize && size <= kMaxDirectoryBytes;
  }
  return false;
}

bool parseDirectory(const std::vector<unsigned char> &dir,
                    std::vector<ZipDirectoryEntry> &entries) {
  size_t pos = 0;
  while (pos + kCentralHeaderSize <= dir.size()) {
    const unsigned char *h = &dir[pos];
    if (le32(h) != kCentralSignature) return false;
    const size_t nameLen = le16(h + 28);
    const size_t extraLen = le16(h + 30);
    const size_t commentLen = le16(h + 32);
    const size_t next = pos + kCentralHeaderSize + nameLen + extraLen + commentLen;
    if (next > dir.size()) return false;
    ZipDirectoryEntry entry;
    entry.rawName.assign(reinterpret_cast<const char *>(h + kCentralHeaderSize), nameLen);
    // The upper half of the external attributes is a Unix mode when the entry was made on Unix:
    // 0120777 masked with 0170000 leaves 0120000, a link.
    const uint32_t unixMode = le32(h + 38) >> 16;
    entry.symlink = (h[5] == kMadeByUnix) && (unixMode & kUnixTypeMask) == kUnixSymlink;
    entries.push_back(std::move(entry));
    pos = next;
  }
  return pos == dir.size();
}

}  // namespace

bool readZipDirectory(const wxString &archivePath, std::vector<ZipDirectoryEntry> &entries) {
  entries.clear();
  wxFFile file(archivePath, "rb");
  if (!file.IsOpened()) return false;
  const wxFileOffset fileSize = file.Length();
  uint32_t offset = 0, size = 0;
  if (fileSize <= 0 || !findDirectory(file, fileSize, offset, size)) return false;
  std::vector<unsigned char> dir(size);
  return readAt(file, offset, dir) && parseDirectory(dir, entries);
}

bool isContainedEntryName(const std::string &rawName) {
  if (rawName.empty() || rawName[0] == '/' || rawName[0] == '\\') return false;
  if (rawName.size() > 1 && rawName[1] == ':') return false;
  size_t start = 0;
  // The <= also admits the empty component after a trailing separator. In "a/../b" the second pass
  // compares positions 2 to 4 and refuses the name, while "a..b" is one component and passes.
  while (start <= rawName.size()) {
    const size_t end = rawName.find_first_of("/\\", start);
    const size_t stop = end == std::string::npos ? rawName.size() : end;
    if (rawName.compare(start, stop - start, "..") == 0 && stop - start == 2) return false;
    start = stop + 1;
  }
  return true;
}
