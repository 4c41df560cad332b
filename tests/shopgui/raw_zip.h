// A zip archive written field by field as the test states it: each entry's
// local and central name, sizes, offset and Unix mode, and the end record's
// counts, directory size and offset; on request the 64-bit extension's extra
// fields and end records. A field the test leaves unset takes the value a
// consistent archive would hold, so an archive can disagree with itself in
// exactly the field the test names.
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
  std::string data;  // stored, or deflated with `deflated`
  uint32_t unixMode;
  bool deflated = false;
  std::optional<std::string> localName;
  std::optional<uint32_t> centralSize;    // both sizes in the central header
  std::optional<uint32_t> centralOffset;  // where the central header says the entry starts
  std::optional<uint32_t> crc;            // the stored checksum, in both headers
  uint8_t madeBy = 3;                     // 3: Unix, the mode bits count
  // The 64-bit extra fields: all ones in the headers' sizes (and the central
  // offset), the values in the extra fields.
  bool zip64 = false;
  std::optional<uint64_t> zip64Size;       // the uncompressed size in both extra fields
  std::optional<uint64_t> zip64LocalSize;  // ... in the local one only
};

struct RawZip {
  std::vector<RawEntry> entries;
  std::optional<uint16_t> count;  // both entry counts of the end record
  std::optional<uint32_t> directorySize;
  std::optional<uint32_t> directoryOffset;
  // Central headers written after the directory the end record describes.
  std::vector<RawEntry> hiddenEntries;
  // The 64-bit end record and its locator, the classic record's fields all
  // ones; the record's own count when it is to lie.
  bool zip64End = false;
  std::optional<uint64_t> zip64Count;
  std::optional<uint64_t> zip64DirectorySize;

  std::string bytes() const {
    std::string out, central, hidden;
    for (const RawEntry &e : entries) writeEntry(e, out, central);
    for (const RawEntry &e : hiddenEntries) writeEntry(e, out, hidden);
    const uint32_t centralStart = static_cast<uint32_t>(out.size());
    out += central + hidden;
    if (zip64End) writeZip64End(out, centralStart, central.size());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    const uint16_t n =
        count.value_or(zip64End ? 0xFFFF : static_cast<uint16_t>(entries.size()));
    put16(out, n);
    put16(out, n);
    put32(out, directorySize.value_or(zip64End ? 0xFFFFFFFF : static_cast<uint32_t>(central.size())));
    put32(out, directoryOffset.value_or(zip64End ? 0xFFFFFFFF : centralStart));
    put16(out, 0);
    return out;
  }

  void write(const std::string &path) const { std::ofstream(path, std::ios::binary) << bytes(); }

 private:
  static std::string deflate(const std::string &data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    ::deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }

  void writeZip64End(std::string &out, uint64_t centralStart, uint64_t centralSize) const {
    const uint64_t recordAt = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, (3 << 8) | 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    const uint64_t n = zip64Count.value_or(entries.size());
    put64(out, n);
    put64(out, n);
    put64(out, zip64DirectorySize.value_or(centralSize));
    put64(out, centralStart);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, recordAt);
    put32(out, 1);
  }

  static void writeEntry(const RawEntry &e, std::string &out, std::string &central) {
    const uint32_t crc = e.crc.value_or(static_cast<uint32_t>(crc32(
        0, reinterpret_cast<const Bytef *>(e.data.data()), static_cast<uInt>(e.data.size()))));
    const std::string stored = e.deflated ? deflate(e.data) : e.data;
    const uint32_t size = static_cast<uint32_t>(e.data.size());
    const uint32_t compSize = static_cast<uint32_t>(stored.size());
    const uint16_t method = e.deflated ? 8 : 0;
    const uint16_t version = e.zip64 ? 45 : 20;
    const std::string localName = e.localName.value_or(e.name);
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint64_t wideSize = e.zip64Size.value_or(e.data.size());
    put32(out, 0x04034b50);
    put16(out, version);
    put16(out, 0);  // flags
    put16(out, method);
    put32(out, 0);  // time and date
    put32(out, crc);
    put32(out, e.zip64 ? 0xFFFFFFFF : compSize);
    put32(out, e.zip64 ? 0xFFFFFFFF : size);
    put16(out, static_cast<uint16_t>(localName.size()));
    put16(out, e.zip64 ? 20 : 0);
    out += localName;
    if (e.zip64) {
      put16(out, 1);
      put16(out, 16);
      put64(out, e.zip64LocalSize.value_or(wideSize));
      put64(out, stored.size());
    }
    out += stored;

    const uint32_t centralSize = e.centralSize.value_or(size);
    put32(central, 0x02014b50);
    put16(central, static_cast<uint16_t>((e.madeBy << 8) | version));
    put16(central, version);
    put16(central, 0);
    put16(central, method);
    put32(central, 0);
    put32(central, crc);
    put32(central, e.zip64 ? 0xFFFFFFFF : e.centralSize.value_or(compSize));
    put32(central, e.zip64 ? 0xFFFFFFFF : centralSize);
    put16(central, static_cast<uint16_t>(e.name.size()));
    put16(central, e.zip64 ? 28 : 0);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    const uint32_t dosDirectory = (e.unixMode & 0170000) == 040000 ? 0x10 : 0;
    put32(central, (e.unixMode << 16) | dosDirectory);
    put32(central, e.zip64 ? 0xFFFFFFFF : e.centralOffset.value_or(offset));
    central += e.name;
    if (e.zip64) {
      put16(central, 1);
      put16(central, 24);
      put64(central, wideSize);
      put64(central, stored.size());
      put64(central, e.centralOffset.value_or(offset));
    }
  }
  static void put16(std::string &s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  }
  static void put32(std::string &s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
  }
  static void put64(std::string &s, uint64_t v) {
    put32(s, static_cast<uint32_t>(v & 0xFFFFFFFF));
    put32(s, static_cast<uint32_t>(v >> 32));
  }
};

}  // namespace kavtest
