// Writes small zip archives (stored entries) byte by byte, so a test can
// make the entries a hostile archive would hold: absolute names, "..",
// symbolic links, wrong checksums, a file cut short.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kavtest {

class ZipBuilder {
 public:
  ZipBuilder &file(const std::string &name, const std::string &data, uint32_t unixMode = 0100644) {
    m_entries.push_back({name, data, unixMode, false});
    return *this;
  }
  ZipBuilder &directory(const std::string &name) {
    m_entries.push_back({name, "", 040755, false});
    return *this;
  }
  ZipBuilder &symlink(const std::string &name, const std::string &target) {
    m_entries.push_back({name, target, 0120777, false});
    return *this;
  }
  // An entry whose stored checksum does not match its data.
  ZipBuilder &damagedFile(const std::string &name, const std::string &data) {
    m_entries.push_back({name, data, 0100644, true});
    return *this;
  }

  std::string bytes() const {
    std::string out, central;
    for (const Entry &e : m_entries) {
      uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(e.data.data()),
                                                 static_cast<uInt>(e.data.size())));
      if (e.badCrc) crc ^= 0xFFFFFFFF;
      const uint32_t offset = static_cast<uint32_t>(out.size());
      put32(out, 0x04034b50);
      putSharedFields(out, e, crc);
      out += e.name + e.data;

      put32(central, 0x02014b50);
      put16(central, 0x0314);
      putSharedFields(central, e, crc);
      put16(central, 0);
      put16(central, 0);
      put16(central, 0);
      const uint32_t dosDir = (e.unixMode & 0170000) == 040000 ? 0x10 : 0;
      put32(central, (e.unixMode << 16) | dosDir);
      put32(central, offset);
      central += e.name;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint16_t>(m_entries.size()));
    put16(out, static_cast<uint16_t>(m_entries.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
  }

  void write(const std::string &path) const { std::ofstream(path, std::ios::binary) << bytes(); }

 private:
  struct Entry {
    std::string name;
    std::string data;
    uint32_t unixMode;
    bool badCrc;
  };
  static uint32_t size(const Entry &e) { return static_cast<uint32_t>(e.data.size()); }
  // What the local and the central header both hold, from the version needed
  // to the extra field's length: a stored entry without time or extras.
  static void putSharedFields(std::string &s, const Entry &e, uint32_t crc) {
    put16(s, 20);
    for (int field = 0; field < 4; ++field) put16(s, 0);  // flags, method, time, date
    put32(s, crc);
    put32(s, size(e));
    put32(s, size(e));
    put16(s, static_cast<uint16_t>(e.name.size()));
    put16(s, 0);
  }
  static void put16(std::string &s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  }
  static void put32(std::string &s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
  }
  std::vector<Entry> m_entries;
};

}  // namespace kavtest
