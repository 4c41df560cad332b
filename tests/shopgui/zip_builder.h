// Consistent zip archives (stored entries) for tests that need a well-formed
// one: files, directories, symbolic links. Archives that disagree with
// themselves (a wrong checksum among them) are written with RawZip directly.
#pragma once

#include <string>

#include "raw_zip.h"

namespace kavtest {

class ZipBuilder {
 public:
  ZipBuilder &file(const std::string &name, const std::string &data, uint32_t unixMode = 0100644) {
    m_zip.entries.push_back({name, data, unixMode});
    return *this;
  }
  ZipBuilder &directory(const std::string &name) {
    m_zip.entries.push_back({name, "", 040755});
    return *this;
  }
  ZipBuilder &symlink(const std::string &name, const std::string &target) {
    m_zip.entries.push_back({name, target, 0120777});
    return *this;
  }

  std::string bytes() const { return m_zip.bytes(); }
  void write(const std::string &path) const { m_zip.write(path); }

 private:
  RawZip m_zip;
};

}  // namespace kavtest
