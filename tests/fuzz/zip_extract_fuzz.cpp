// Unpacking a chart-set archive into a temporary chart directory; nothing
// may be written beside it, a refused archive leaves it empty, and no
// unpacking folder stays behind.
#include <cstdint>
#include <filesystem>

#include "fuzz_temp.h"
#include "wx_quiet.h"
#include "zip_extract.h"

namespace fs = std::filesystem;

namespace {

// Traps unless the folder holds exactly the one entry `only`.
void expectOnly(const fs::path &folder, const fs::path &only) {
  for (const auto &entry : fs::directory_iterator(folder))
    if (entry.path() != only) __builtin_trap();
}

void expectNoUnpackingFolder(const fs::path &folder) {
  for (const auto &entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(".kav-unpack-", 0) == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::startQuietToolkit();
  // <temp>/zip/archive.zip is unpacked into <temp>/zip/charts/set/.
  const fs::path root = fs::path(fuzz::tempDir()) / "zip";
  const fs::path charts = root / "charts", target = charts / "set";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(target);
  const fs::path archive = fuzz::writeTempFile("archive.zip", data, size);
  const bool installed =
      ExtractZipFiles(wxString::FromUTF8(archive.string()), wxString::FromUTF8(target.string()));
  expectOnly(root, charts);
  expectOnly(charts, target);
  if (!installed && !fs::is_empty(target)) __builtin_trap();
  expectNoUnpackingFolder(target);
  fs::remove_all(root, ec);
  return 0;
}
