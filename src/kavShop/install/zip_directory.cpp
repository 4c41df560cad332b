/*
 * Reads a zip file's central directory straight from its bytes and returns the entry names as
 * stored, or tells why it will not. The end record is found first, at the tail of the file; its
 * fields are tested for Zip64, then the directory it points to is read and walked header by
 * header. Counts, sizes and positions must agree, or the result is Broken. isContainedEntryName()
 * is a separate test on one name and reads no file.
 */
#include "zip_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kMaxCommentSize = 0xFFFF;
// No chart-set archive comes near this; a larger directory is not trusted.
constexpr uint32_t kMaxDirectoryBytes = 16u << 20;

uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool readAt(int fd, off_t offset, std::vector<unsigned char> &buffer) {
  size_t done = 0;
  // pread may return fewer bytes than asked, so it repeats until the buffer is full; reaching the
  // end of the file first is a failure.
  while (done < buffer.size()) {
    const ssize_t got =
        pread(fd, buffer.data() + done, buffer.size() - done, offset + static_cast<off_t>(done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

struct EndRecord {
  off_t position = 0;
  uint16_t entries = 0;
  uint32_t directorySize = 0;
  uint32_t directoryOffset = 0;
};

// The one end record whose comment reaches exactly to the end of the file.
// Two such records would let two readers see two different archives.
bool findEndRecord(int fd, off_t fileSize, EndRecord &end) {
  const size_t tail =
      static_cast<size_t>(std::min<off_t>(fileSize, kEndRecordSize + kMaxCommentSize));
  if (tail < kEndRecordSize) return false;
  std::vector<unsigned char> buffer(tail);
  const off_t tailStart = fileSize - static_cast<off_t>(tail);
  if (!readAt(fd, tailStart, buffer)) return false;
  int found = 0;
  for (size_t pos = 0; pos + kEndRecordSize <= tail; ++pos) {
    const unsigned char *r = &buffer[pos];
    // The comment length decides: in a tail of 122 bytes, a signature at 90 counts only with a
    // comment of 10, since 90 + 22 + 10 = 122.
    if (le32(r) != kEndSignature || pos + kEndRecordSize + le16(r + 20) != tail) continue;
    // Both disk numbers 0 and one count for this disk and all: not split.
    if (le16(r + 4) != 0 || le16(r + 6) != 0 || le16(r + 8) != le16(r + 10)) return false;
    end = {tailStart + static_cast<off_t>(pos), le16(r + 10), le32(r + 12), le32(r + 16)};
    ++found;
  }
  return found == 1;
}

bool parseDirectory(const std::vector<unsigned char> &dir, std::vector<std::string> &names) {
  size_t pos = 0;
  while (pos + kCentralHeaderSize <= dir.size()) {
    const unsigned char *h = &dir[pos];
    if (le32(h) != kCentralSignature) return false;
    const size_t nameLen = le16(h + 28);
    // Name, extra field and comment follow the fixed 46 bytes, so a name of 9, an extra field of 4
    // and no comment put the next header 59 bytes on.
    const size_t next = pos + kCentralHeaderSize + nameLen + le16(h + 30) + le16(h + 32);
    if (next > dir.size()) return false;
    names.emplace_back(reinterpret_cast<const char *>(h + kCentralHeaderSize), nameLen);
    pos = next;
  }
  return pos == dir.size();
}

// The extension puts its own end record before the classic one, which then
// holds all-ones in the fields that did not fit, and a locator between.
bool needsZip64(int fd, const EndRecord &end) {
  if (end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF)
    return true;
  if (end.position < static_cast<off_t>(kZip64LocatorSize)) return false;
  std::vector<unsigned char> locator(4);
  return readAt(fd, end.position - static_cast<off_t>(kZip64LocatorSize), locator) &&
         le32(locator.data()) == kZip64LocatorSignature;
}

}  // namespace

ZipLayout readZipDirectoryNames(int fd, std::vector<std::string> &names) {
  names.clear();
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size <= 0) return ZipLayout::Broken;
  EndRecord end;
  if (!findEndRecord(fd, info.st_size, end)) return ZipLayout::Broken;
  // Tested before the sizes, because all-ones fields would fail those checks and come out as
  // Broken.
  if (needsZip64(fd, end)) return ZipLayout::Zip64;
  // The directory must end where the end record starts: offset 1000 and size 200 need the record
  // at 1200, so bytes lying between the two are refused.
  if (end.directorySize > kMaxDirectoryBytes ||
      static_cast<off_t>(end.directoryOffset) + end.directorySize != end.position)
    return ZipLayout::Broken;
  std::vector<unsigned char> dir(end.directorySize);
  // A failed walk may leave the names read so far in the list, so they count only with Sound.
  const bool sound = readAt(fd, end.directoryOffset, dir) && parseDirectory(dir, names) &&
                     names.size() == end.entries;
  return sound ? ZipLayout::Sound : ZipLayout::Broken;
}

bool isContainedEntryName(const std::string &rawName) {
  if (rawName.empty() || rawName[0] == '/' || rawName[0] == '\\') return false;
  if (rawName.size() > 1 && rawName[1] == ':') return false;
  size_t start = 0;
  while (start <= rawName.size()) {
    const size_t end = rawName.find_first_of("/\\", start);
    const size_t stop = end == std::string::npos ? rawName.size() : end;
    // Only a whole component matches: "a/../b" is refused at its second part, while "a..b/c"
    // passes.
    if (rawName.compare(start, stop - start, "..") == 0 && stop - start == 2) return false;
    start = stop + 1;
  }
  return true;
}
