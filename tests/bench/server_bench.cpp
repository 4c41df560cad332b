// Header requests per second against a warm kavserverd, chart of 10,000 rows.
#include "chart_file.h"
#include "server_process.h"
#include "temp_runtime_dir.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kav;

namespace {

// Times header requests to a server process, first over a connection kept open, then with a new
// connection for each request. Whichever benchmark runs first starts the server, writes the chart
// and makes one checked request, all before its timed loop. Both share that server and chart, and
// report an error instead of a time if this setup failed. The row count also stands in the chart's
// RA header text, so the two must change together.
constexpr int kRows = 10000;

// One server for the whole run, with the chart it is asked about.
struct WarmServer {
  // Members are destroyed in reverse order, so the server process goes before the two folders.
  test::TempRuntimeDir runtime;
  test::ChartDir charts;
  std::string chartPath;
  std::unique_ptr<test::ServerProcess> process;
  bool ready = false;

  WarmServer() {
    bapfix::BapDraft draft = test::simpleChart({"BSB/NA=Bench,RA=16,10000", "KNP/SC=50000,PR=MERCATOR"}, kRows);
    draft.image = bapfix::IndexImage(16, kRows, 1);
    chartPath = charts.write("bench.BAP", draft);
    process = std::make_unique<test::ServerProcess>(std::vector<std::string>{"-p", "bench"}, charts.path());
    pipe::PipeClient client;
    test::HeaderReply reply;
    // For 10,000 rows the reply must hold 10,001 offsets, one more than the rows.
    ready = process->connect(client, "bench") && test::requestHeader(client, chartPath, &reply) &&
            reply.rowOffsets.size() == kRows + 1;
  }
};

WarmServer &warmServer() {
  // Built on the first call; with 8 threads the others wait here until the constructor has
  // returned.
  static WarmServer server;
  return server;
}

// Requests on one connection per client thread.
void BM_HeaderRequest(benchmark::State &state) {
  WarmServer &server = warmServer();
  pipe::PipeClient client;
  if (!server.ready || !server.process->connect(client, "bench")) {
    state.SkipWithError("server not ready");
    return;
  }
  for (auto _ : state) {
    test::HeaderReply reply;
    if (!test::requestHeader(client, server.chartPath, &reply)) {
      state.SkipWithError("reply cut");
      break;
    }
    benchmark::DoNotOptimize(reply.rowOffsets.data());
  }
  // Each thread reports its own iterations and the library adds them up.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeaderRequest)->Threads(1)->Threads(8)->UseRealTime();

// A fresh connection per request, as each chart's link makes one.
void BM_HeaderRequestNewConnection(benchmark::State &state) {
  WarmServer &server = warmServer();
  if (!server.ready) {
    state.SkipWithError("server not ready");
    return;
  }
  for (auto _ : state) {
    // Declared inside the loop so that making and destroying the client is timed too.
    pipe::PipeClient client;
    test::HeaderReply reply;
    if (!server.process->connect(client, "bench") ||
        !test::requestHeader(client, server.chartPath, &reply)) {
      state.SkipWithError("reply cut");
      break;
    }
    benchmark::DoNotOptimize(reply.rowOffsets.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeaderRequestNewConnection)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
