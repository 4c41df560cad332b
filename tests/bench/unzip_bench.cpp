// Unpacking a chart-set archive: throughput, and the process's peak memory
// staying flat as the archive grows (entries are streamed, never held whole).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <wx/init.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <filesystem>
#include <memory>

#include "zip_extract.h"

namespace fs = std::filesystem;

namespace {

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One chart file of `megabytes` of chart-like bytes (long runs, some noise).
void writeArchive(const fs::path &path, int megabytes, bool compressed) {
  wxFFileOutputStream file(path.string(), "wb");
  wxZipOutputStream zip(file, compressed ? 6 : 0);
  zip.PutNextEntry("BIG.BAP");
  std::string block(1 << 20, '\0');
  unsigned seed = 7;
  for (int mb = 0; mb < megabytes; ++mb) {
    for (size_t i = 0; i < block.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      block[i] = static_cast<char>((i % 64 < 48) ? 0x11 : (seed >> 16));
    }
    zip.Write(block.data(), block.size());
  }
  zip.Close();
}

void BM_ExtractZipFiles(benchmark::State &state) {
  wxInitializer toolkit;
  const int megabytes = static_cast<int>(state.range(0));
  const bool compressed = state.range(1) != 0;
  std::string tmpl = (fs::temp_directory_path() / "kav-unzip-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path root = tmpl;
  const fs::path archive = root / "BIG.BZB";
  writeArchive(archive, megabytes, compressed);
  const long rssBefore = peakRssKiB();
  for (auto _ : state) {
    if (!ExtractZipFiles(archive.string(), (root / "SET").string()))
      state.SkipWithError("unpack failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(megabytes) << 20);
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(peakRssKiB() - rssBefore);
  fs::remove_all(root);
}

}  // namespace

BENCHMARK(BM_ExtractZipFiles)
    ->ArgsProduct({{8, 64}, {0, 1}})
    ->ArgNames({"MiB", "deflated"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
