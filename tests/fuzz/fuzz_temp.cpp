/*
 * Writes fuzz inputs as files into one scratch folder, made on first use and removed at normal
 * process exit.
 */
#include "fuzz_temp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kav-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place; on failure path stays empty.
    if (mkdtemp(pattern.data())) path = pattern;
    if (path.empty()) std::abort();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string &tempDir() {
  static TempDir dir;
  return dir.path;
}

std::string writeTempFile(const std::string &name, const std::uint8_t *data, std::size_t size) {
  const std::string path = tempDir() + "/" + name;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  // An empty input skips fwrite, as data may then be null, and leaves an empty file.
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace fuzz
