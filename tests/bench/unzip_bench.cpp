// Unpacking a chart-set archive of real chart content (the public charts of
// KAV_REAL_CHARTS, repeated) beside the common tools on the same archive,
// printed as one table: ours on every core and on one, `unzip -q` and
// libarchive's bsdtar, run in turn round after round so that the machine's
// load falls on all alike. Then the process's peak memory staying flat as
// one entry grows (entries past a few MiB are streamed, never held whole).
//
// Each run unpacks into a fresh folder; making and removing it is not
// timed. The archive sits in the page cache for every tool.
#include <stdlib.h>
#include <sys/resource.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_output.h"
#include "shop_settings.h"
#include "zip_extract.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// About 120 MB of charts: the size of a regional chart set.
constexpr int kCopies = 48;
constexpr int kRounds = 9;

FILE *g_table = stdout;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool runTool(const std::string &command) { return std::system(command.c_str()) == 0; }

// A deflated archive (zip's default level) of every public .BAP, each
// repeated kCopies times under its own name, made by the common zip tool;
// empty without the charts.
struct RealArchive {
  fs::path root;
  fs::path archive;
  long long contentBytes = 0;
  int entries = 0;

  explicit RealArchive(const fs::path &folder) : root(folder) {
    const char *charts = std::getenv("KAV_REAL_CHARTS");
    if (!charts) return;
    const fs::path content = root / "content";
    fs::create_directories(content);
    for (const fs::directory_entry &e : fs::directory_iterator(charts)) {
      if (e.path().extension() != ".BAP") continue;
      for (int i = 0; i < kCopies; ++i) {
        fs::copy_file(e.path(), content / (std::to_string(i) + "_" + e.path().filename().string()));
        contentBytes += static_cast<long long>(e.file_size());
        ++entries;
      }
    }
    const fs::path made = root / "SET.zip";
    if (contentBytes == 0 ||
        !runTool("cd '" + content.string() + "' && zip -q -r '" + made.string() + "' ."))
      return;
    fs::remove_all(content);
    archive = made;
  }
};

struct Contender {
  const char *name;
  std::function<bool(const fs::path &archive, const fs::path &target)> unpack;
  std::vector<double> ms;
};

std::vector<Contender> contenders() {
  const long cores = ShopSettings().unpackThreads;
  const auto ours = [](long threads) {
    return [threads](const fs::path &archive, const fs::path &target) {
      return unzipArchive(archive.string(), target.string(), threads) == UnzipOutcome::Installed;
    };
  };
  return {
      {"ours, all cores", ours(cores), {}},
      {"ours, 1 thread", ours(1), {}},
      {"unzip -q",
       [](const fs::path &archive, const fs::path &target) {
         return runTool("unzip -q '" + archive.string() + "' -d '" + target.string() + "'");
       },
       {}},
      {"bsdtar -xf",
       [](const fs::path &archive, const fs::path &target) {
         return runTool("bsdtar -xf '" + archive.string() + "' -C '" + target.string() + "'");
       },
       {}},
  };
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Rounds in which every contender runs once, the first of each round
// passing on to the next contender.
bool runRounds(const RealArchive &real, std::vector<Contender> &all) {
  const fs::path target = real.root / "SET";
  for (int round = 0; round < kRounds; ++round) {
    for (size_t k = 0; k < all.size(); ++k) {
      Contender &c = all[(round + k) % all.size()];
      fs::remove_all(target);
      fs::create_directories(target);
      const Clock::time_point start = Clock::now();
      if (!c.unpack(real.archive, target)) {
        fprintf(g_table, "%s failed\n", c.name);
        return false;
      }
      c.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  fs::remove_all(target);
  return true;
}

void printTable(const RealArchive &real, const std::vector<Contender> &all,
                const std::string &loadBefore) {
  fprintf(g_table, "\nunpacking %d entries, %.1f MB of charts from a %.1f MB archive, %d rounds\n",
          real.entries, real.contentBytes / 1e6, fs::file_size(real.archive) / 1e6, kRounds);
  fprintf(g_table, "load average before: %s, after: %s; %u cores; ours on %ld threads\n",
          loadBefore.c_str(), loadAverage().c_str(), std::thread::hardware_concurrency(),
          ShopSettings().unpackThreads);
  fprintf(g_table, "%-16s %9s %9s %9s %12s %12s\n", "", "min ms", "median ms", "MB/s", "min/ours",
          "median/ours");
  const double oursMin = *std::min_element(all[0].ms.begin(), all[0].ms.end());
  const double oursMedian = median(all[0].ms);
  for (const Contender &c : all) {
    const double least = *std::min_element(c.ms.begin(), c.ms.end());
    const double middle = median(c.ms);
    fprintf(g_table, "%-16s %9.1f %9.1f %9.1f %12.2f %12.2f\n", c.name, least, middle,
            real.contentBytes / 1e3 / middle, least / oursMin, middle / oursMedian);
  }
}

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One generated entry of chart-like bytes (long runs, some noise) of 8 and
// of 64 MiB: the peak memory grows by no more for the larger one.
void printPeakMemory(const fs::path &root) {
  fprintf(g_table, "\none entry of N MiB: peak memory growth of the process\n");
  for (int megabytes : {8, 64}) {
    const fs::path big = root / "BIG.BAP", archive = root / "BIG.BZB";
    {
      std::ofstream out(big, std::ios::binary);
      std::string block(1 << 20, '\0');
      unsigned seed = 7;
      for (int mb = 0; mb < megabytes; ++mb) {
        for (size_t i = 0; i < block.size(); ++i) {
          seed = seed * 1103515245u + 12345u;
          block[i] = static_cast<char>((i % 64 < 48) ? 0x11 : (seed >> 16));
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    runTool("cd '" + root.string() + "' && zip -q '" + archive.string() + "' BIG.BAP");
    fs::remove(big);
    const long before = peakRssKiB();
    const bool unpacked = ExtractZipFiles(archive.string(), (root / "SET").string());
    fprintf(g_table, "%4d MiB: %s, peak grew by %ld KiB\n", megabytes,
            unpacked ? "unpacked" : "FAILED", peakRssKiB() - before);
    fs::remove_all(root / "SET");
    fs::remove(archive);
  }
}

}  // namespace

int main() {
  g_table = partFiguresFromOutput();
  if (!g_table) return 1;
  std::string tmpl = (fs::temp_directory_path() / "kav-unzip-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path root = tmpl;
  wxInitializer toolkit;
  partLogFromOutput();
  int status = 0;
  {
    RealArchive real(root);
    std::vector<Contender> all = contenders();
    const std::string loadBefore = loadAverage();
    if (real.archive.empty())
      fprintf(g_table, "skipped: KAV_REAL_CHARTS with the public charts, and zip, are needed\n");
    else if (runRounds(real, all))
      printTable(real, all, loadBefore);
    else
      status = 1;
  }
  printPeakMemory(root);
  fs::remove_all(root);
  return status;
}
