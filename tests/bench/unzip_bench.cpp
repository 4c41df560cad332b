// Unpacking a chart-set archive of real chart content (the public charts,
// repeated) beside the common tools on the same archive: `unzip -q` and
// libarchive's bsdtar; and the process's peak memory staying flat as the
// archive grows (entries are streamed, never held whole).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "zip_extract.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCopies = 24;

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A deflated archive (zip's default level) of every public .BAP, each
// repeated kCopies times under its own name; empty without the charts.
struct RealArchive {
  fs::path root;
  fs::path archive;
  long long contentBytes = 0;

  RealArchive() {
    const char *charts = std::getenv("KAV_REAL_CHARTS");
    std::string tmpl = (fs::temp_directory_path() / "kav-unzip-bench-XXXXXX").string();
    if (!charts || !mkdtemp(tmpl.data())) return;
    root = tmpl;
    const fs::path content = root / "content";
    fs::create_directories(content);
    for (const fs::directory_entry &e : fs::directory_iterator(charts)) {
      if (e.path().extension() != ".BAP") continue;
      for (int i = 0; i < kCopies; ++i) {
        fs::copy_file(e.path(), content / (std::to_string(i) + "_" + e.path().filename().string()));
        contentBytes += static_cast<long long>(e.file_size());
      }
    }
    const fs::path made = root / "SET.zip";
    const std::string command =
        "cd '" + content.string() + "' && zip -q -r '" + made.string() + "' .";
    if (contentBytes == 0 || std::system(command.c_str()) != 0) return;
    fs::remove_all(content);
    archive = made;
  }
  ~RealArchive() {
    if (!root.empty()) fs::remove_all(root);
  }
};

RealArchive &realArchive() {
  static RealArchive archive;
  return archive;
}

// Each unpacks into a fresh folder, timed from the start of the unpacking.
void runUnpacks(benchmark::State &state, const std::function<bool(const fs::path &)> &unpack) {
  RealArchive &real = realArchive();
  if (real.archive.empty()) {
    state.SkipWithError("KAV_REAL_CHARTS with the public charts, and zip, are needed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path target = real.root / "SET";
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    if (!unpack(target)) state.SkipWithError("unpack failed");
  }
  state.SetBytesProcessed(state.iterations() * real.contentBytes);
}

bool runTool(const std::string &command) { return std::system(command.c_str()) == 0; }

void BM_Unpack_kav(benchmark::State &state) {
  wxInitializer toolkit;
  runUnpacks(state, [](const fs::path &target) {
    return ExtractZipFiles(realArchive().archive.string(), target.string());
  });
}

void BM_Unpack_unzip(benchmark::State &state) {
  runUnpacks(state, [](const fs::path &target) {
    return runTool("unzip -q -o '" + realArchive().archive.string() + "' -d '" + target.string() +
                   "'");
  });
}

void BM_Unpack_libarchive(benchmark::State &state) {
  runUnpacks(state, [](const fs::path &target) {
    return runTool("bsdtar -xf '" + realArchive().archive.string() + "' -C '" + target.string() +
                   "'");
  });
}

// One large generated entry: the memory used stays flat.
void BM_UnpackPeakMemory(benchmark::State &state) {
  wxInitializer toolkit;
  std::string tmpl = (fs::temp_directory_path() / "kav-unzip-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path root = tmpl;
  const fs::path big = root / "BIG.BAP";
  {
    std::string block(1 << 20, '\0');
    unsigned seed = 7;
    FILE *out = fopen(big.c_str(), "wb");
    for (int mb = 0; mb < state.range(0); ++mb) {
      for (size_t i = 0; i < block.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        block[i] = static_cast<char>((i % 64 < 48) ? 0x11 : (seed >> 16));
      }
      fwrite(block.data(), 1, block.size(), out);
    }
    fclose(out);
  }
  const fs::path archive = root / "BIG.BZB";
  runTool("cd '" + root.string() + "' && zip -q '" + archive.string() + "' BIG.BAP");
  fs::remove(big);
  const long rssBefore = peakRssKiB();
  for (auto _ : state) {
    if (!ExtractZipFiles(archive.string(), (root / "SET").string()))
      state.SkipWithError("unpack failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(peakRssKiB() - rssBefore);
  fs::remove_all(root);
}

}  // namespace

BENCHMARK(BM_Unpack_kav)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unpack_unzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unpack_libarchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackPeakMemory)->Arg(8)->Arg(64)->ArgName("MiB")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
