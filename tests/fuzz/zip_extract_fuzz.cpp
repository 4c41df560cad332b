// Unpacking a chart-set archive into a temporary chart directory; nothing
// may be written outside that directory.
#include <cstdint>
#include <filesystem>

#include "fuzz_temp.h"
#include "wx_quiet.h"
#include "zip_extract.h"

namespace fs = std::filesystem;

namespace {

// Every entry below the temporary folder other than the archive and the
// chart directory is a write outside the target.
void checkNothingEscaped(const fs::path &root, const fs::path &archive, const fs::path &target) {
  for (const auto &entry : fs::directory_iterator(root)) {
    if (entry.path() == archive || entry.path() == target) continue;
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::startQuietToolkit();
  const fs::path root = fs::path(fuzz::tempDir()) / "zip";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "charts" / "set");
  const fs::path archive = root / "archive.zip";
  const fs::path target = root / "charts";
  fs::rename(fuzz::writeTempFile("archive.zip", data, size), archive);
  ExtractZipFiles(wxString::FromUTF8(archive.string()),
                  wxString::FromUTF8((target / "set").string()));
  checkNothingEscaped(root, archive, target);
  for (const auto &entry : fs::directory_iterator(target))
    if (entry.path() != target / "set") __builtin_trap();
  fs::remove_all(root, ec);
  return 0;
}
