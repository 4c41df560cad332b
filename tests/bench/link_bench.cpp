// The plug-in's side of the server: a liveness round trip, a chart header
// with its row-offset table through the real kavserverd, and loading the
// plug-in library through dlopen as the host does.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bap_writer.h"
#include "bench_output.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "plugin_loader.h"
#include "server_supervisor.h"
#include "xtr1_inStream.h"

namespace {

// One private runtime folder and one server for the whole run.
class ServerFixture {
 public:
  ServerFixture() {
    char dir[] = "/tmp/kbXXXXXX";
    m_dir = mkdtemp(dir);
    setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    kavhost::hostSettings().dataDir = m_dir + "/data";
    kavhost::hostSettings().configFile = m_dir + "/kavhost.conf";
    kavhost::hostSettings().exePath = KAV_BIN_DIR "/kavhost";
    // The records go to the log file only, as kavhost keeps them without --verbose.
    kavhost::hostSettings().verbose = false;
    kavhost::startToolkit(true);
    m_supervisor.serverPath = "\"" KAV_PLUGIN_DIR "/kavserverd\"";
    m_ok = validate_server();
  }
  ~ServerFixture() {
    shutdown_server();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  bool ok() const { return m_ok; }
  std::string chart(int height) {
    std::string path = m_dir + "/h" + std::to_string(height) + ".BAP";
    if (!std::filesystem::exists(path)) {
      bapfix::MercatorChartOptions options;
      options.width = 64;
      options.height = height;
      bapfix::writeBap(path, bapfix::makeMercatorChart(options));
    }
    return path;
  }

 private:
  SupervisorState m_supervisor;
  std::string m_dir;
  bool m_ok = false;
};

ServerFixture &fixture() {
  static ServerFixture f;
  return f;
}

void BM_LivenessRoundTrip(benchmark::State &state) {
  if (!fixture().ok()) return state.SkipWithError("no server");
  for (auto _ : state) {
    xtr1_inStream link;
    benchmark::DoNotOptimize(link.isAvailable());
  }
}
BENCHMARK(BM_LivenessRoundTrip);

void BM_HeaderLoad(benchmark::State &state) {
  if (!fixture().ok()) return state.SkipWithError("no server");
  const wxString path = wxString::FromUTF8(fixture().chart(int(state.range(0))));
  for (auto _ : state) {
    xtr1_inStream link(path);
    if (!link.isOK()) return state.SkipWithError("header not loaded");
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) + 1) * 4);
}
BENCHMARK(BM_HeaderLoad)->Arg(100)->Arg(20000);

void BM_PluginLoadInitUnload(benchmark::State &state) {
  fixture();
  for (auto _ : state) {
    kavhost::PluginLoader loader;
    std::string error;
    if (!loader.load(KAV_PLUGIN_DIR "/libkav_pi.so", &error)) return state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_PluginLoadInitUnload);

}  // namespace

int main(int argc, char **argv) { return runBenchmarks(argc, argv); }
