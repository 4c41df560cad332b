// A zip archive written field by field as the test states it: each entry's
// local and central name, sizes, offset and Unix mode, and the end record's
// counts, directory size and offset. A field the test leaves unset takes the
// value a consistent archive would hold, so an archive can disagree with
// itself in exactly the field the test names.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kavtest {

struct RawEntry {
  RawEntry(std::string entryName, std::string entryData = "", uint32_t mode = 0100644)
      : name(std::move(entryName)), data(std::move(entryData)), unixMode(mode) {}
  std::string name;  // the central directory's name
  std::string data;  // stored, not compressed
  uint32_t unixMode;
  std::optional<std::string> localName;
  std::optional<uint32_t> centralSize;    // both sizes in the central header
  std::optional<uint32_t> centralOffset;  // where the central header says the entry starts
  std::optional<uint32_t> crc;            // the stored checksum, in both headers
  uint8_t madeBy = 3;                     // 3: Unix, the mode bits count
};

struct RawZip {
  std::vector<RawEntry> entries;
  std::optional<uint16_t> count;  // both entry counts of the end record
  std::optional<uint32_t> directorySize;
  std::optional<uint32_t> directoryOffset;
  // Central headers written after the directory the end record describes.
  std::vector<RawEntry> hiddenEntries;

  std::string bytes() const {
    std::string out, central, hidden;
    for (const RawEntry &e : entries) writeEntry(e, out, central);
    for (const RawEntry &e : hiddenEntries) writeEntry(e, out, hidden);
    const uint32_t centralStart = static_cast<uint32_t>(out.size());
    out += central + hidden;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    const uint16_t n = count.value_or(static_cast<uint16_t>(entries.size()));
    put16(out, n);
    put16(out, n);
    put32(out, directorySize.value_or(static_cast<uint32_t>(central.size())));
    put32(out, directoryOffset.value_or(centralStart));
    put16(out, 0);
    return out;
  }

  void write(const std::string &path) const { std::ofstream(path, std::ios::binary) << bytes(); }

 private:
  static void writeEntry(const RawEntry &e, std::string &out, std::string &central) {
    const uint32_t crc = e.crc.value_or(static_cast<uint32_t>(crc32(
        0, reinterpret_cast<const Bytef *>(e.data.data()), static_cast<uInt>(e.data.size()))));
    const uint32_t size = static_cast<uint32_t>(e.data.size());
    const std::string localName = e.localName.value_or(e.name);
    const uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);  // version needed
    put16(out, 0);   // flags
    put16(out, 0);   // stored
    put32(out, 0);   // time and date
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<uint16_t>(localName.size()));
    put16(out, 0);  // extra field
    out += localName + e.data;

    const uint32_t centralSize = e.centralSize.value_or(size);
    put32(central, 0x02014b50);
    put16(central, static_cast<uint16_t>((e.madeBy << 8) | 20));
    put16(central, 20);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, crc);
    put32(central, centralSize);
    put32(central, centralSize);
    put16(central, static_cast<uint16_t>(e.name.size()));
    put16(central, 0);  // extra field
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    const uint32_t dosDirectory = (e.unixMode & 0170000) == 040000 ? 0x10 : 0;
    put32(central, (e.unixMode << 16) | dosDirectory);
    put32(central, e.centralOffset.value_or(offset));
    central += e.name;
  }
  static void put16(std::string &s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  }
  static void put32(std::string &s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
  }
};

}  // namespace kavtest
