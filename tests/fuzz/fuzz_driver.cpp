// Runs a fuzz target over files without libFuzzer: every file named on the
// command line, and every file in each folder named there, once each. A
// folder that does not exist (no regression inputs yet) is skipped.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace fs = std::filesystem;

namespace {

bool runFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::fprintf(stderr, "running %s (%zu bytes)\n", path.c_str(), bytes.size());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  int inputs = 0;
  for (int i = 1; i < argc; i++) {
    const fs::path arg = argv[i];
    std::error_code ec;
    if (!fs::exists(arg, ec)) continue;
    if (!fs::is_directory(arg, ec)) {
      if (!runFile(arg)) return 1;
      inputs++;
      continue;
    }
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(arg, ec))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
      if (!runFile(file)) return 1;
      inputs++;
    }
  }
  std::printf("%d inputs ran without a fault\n", inputs);
  return inputs > 0 ? 0 : 1;
}
