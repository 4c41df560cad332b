#include "zip_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kMaxCommentSize = 0xFFFF;
// No chart-set archive comes near this; a larger directory is not trusted.
constexpr uint64_t kMaxDirectoryBytes = 16u << 20;

uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t le64(const unsigned char *p) {
  return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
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

// Where the directory is and what it holds, as the end records state it;
// `directoryEnd` is where the records after the directory begin.
struct EndRecord {
  off_t position = 0;
  uint64_t entries = 0;
  uint64_t directorySize = 0;
  uint64_t directoryOffset = 0;
  uint64_t directoryEnd = 0;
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
    if (le32(r) != kEndSignature || pos + kEndRecordSize + le16(r + 20) != tail) continue;
    // Both disk numbers 0 and one count for this disk and all: not split.
    if (le16(r + 4) != 0 || le16(r + 6) != 0 || le16(r + 8) != le16(r + 10)) return false;
    const off_t position = tailStart + static_cast<off_t>(pos);
    end = {position, le16(r + 10), le32(r + 12), le32(r + 16), static_cast<uint64_t>(position)};
    ++found;
  }
  return found == 1;
}

// A classic field either holds the value or, all ones, defers to the
// 64-bit record; any other value is a second opinion, and must agree.
bool agrees(uint64_t classic, uint64_t allOnes, uint64_t wide) {
  return classic == allOnes || classic == wide;
}

// The 64-bit end record, found through the locator just before the classic
// one: it ends exactly at the locator, on this disk, and the classic fields
// agree with it. False when a locator is there and anything of this fails.
bool readZip64End(int fd, EndRecord &end, bool &present) {
  present = false;
  if (end.position < static_cast<off_t>(kZip64LocatorSize + kZip64EndSize)) return true;
  const off_t locatorAt = end.position - static_cast<off_t>(kZip64LocatorSize);
  std::vector<unsigned char> locator(kZip64LocatorSize);
  if (!readAt(fd, locatorAt, locator)) return false;
  if (le32(locator.data()) != kZip64LocatorSignature) return true;
  present = true;
  const uint64_t recordAt = le64(&locator[8]);
  const uint32_t disks = le32(&locator[16]);
  if (le32(&locator[4]) != 0 || disks > 1 || recordAt > static_cast<uint64_t>(locatorAt) ||
      static_cast<uint64_t>(locatorAt) - recordAt < kZip64EndSize)
    return false;
  std::vector<unsigned char> record(kZip64EndSize);
  if (!readAt(fd, static_cast<off_t>(recordAt), record)) return false;
  const unsigned char *r = record.data();
  // The record's size counts what follows its first twelve bytes.
  const uint64_t recordSize = le64(r + 4);
  if (le32(r) != kZip64EndSignature || recordSize < kZip64EndSize - 12 ||
      recordSize != static_cast<uint64_t>(locatorAt) - recordAt - 12 || le32(r + 16) != 0 ||
      le32(r + 20) != 0 || le64(r + 24) != le64(r + 32))
    return false;
  const uint64_t entries = le64(r + 32), size = le64(r + 40), offset = le64(r + 48);
  if (!agrees(end.entries, 0xFFFF, entries) || !agrees(end.directorySize, 0xFFFFFFFF, size) ||
      !agrees(end.directoryOffset, 0xFFFFFFFF, offset))
    return false;
  end.entries = entries;
  end.directorySize = size;
  end.directoryOffset = offset;
  end.directoryEnd = recordAt;
  return true;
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

}  // namespace

bool readZipDirectoryNames(int fd, std::vector<std::string> &names) {
  names.clear();
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size <= 0) return false;
  EndRecord end;
  bool zip64 = false;
  if (!findEndRecord(fd, info.st_size, end) || !readZip64End(fd, end, zip64)) return false;
  // All ones without the 64-bit record: a field too large for the classic one.
  if (!zip64 && (end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF ||
                 end.directoryOffset == 0xFFFFFFFF))
    return false;
  if (end.directorySize > kMaxDirectoryBytes || end.directoryOffset > end.directoryEnd ||
      end.directoryEnd - end.directoryOffset != end.directorySize ||
      end.entries > end.directorySize / kCentralHeaderSize)
    return false;
  std::vector<unsigned char> dir(static_cast<size_t>(end.directorySize));
  return readAt(fd, static_cast<off_t>(end.directoryOffset), dir) && parseDirectory(dir, names) &&
         names.size() == end.entries;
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
