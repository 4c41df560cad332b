// The render pool runs every task of a job exactly once, also for jobs of
// several threads at once, reports a task that throws, and with one thread
// runs everything on the caller's. The engine's settings come from the
// plug-in's configuration with their defaults where a value is missing or
// out of range.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "chart_engine.h"
#include "chart_raster.h"
#include "render_pool.h"

TEST(RenderPool, EveryTaskRunsOnceAndTheCallerWaitsForAll) {
  RenderPool pool(6);
  EXPECT_EQ(pool.threads(), 6);
  for (int count : {1, 2, 5, 6, 7, 64, 1000}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
    EXPECT_TRUE(pool.run(count, [&](int k) { runs[size_t(k)]++; }));
    for (int k = 0; k < count; ++k) ASSERT_EQ(runs[size_t(k)], 1) << count << " tasks, task " << k;
  }
  EXPECT_TRUE(pool.run(0, [](int) { FAIL(); }));
}

TEST(RenderPool, JobsOfSeveralThreadsShareThePool) {
  RenderPool pool(4);
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 5; ++c)
    callers.emplace_back([&, c] {
      for (int round = 0; round < 50; ++round) {
        std::vector<int> out(size_t(17 + c), 0);
        pool.run(int(out.size()), [&](int k) { out[size_t(k)] = k * c + round; });
        for (size_t k = 0; k < out.size(); ++k)
          if (out[k] != int(k) * c + round) wrong++;
      }
    });
  for (std::thread &t : callers) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(RenderPool, ATaskThatThrowsFailsTheJobAndTheOthersStillRun) {
  RenderPool pool(3);
  std::atomic<int> ran{0};
  EXPECT_FALSE(pool.run(20, [&](int k) {
    ran++;
    if (k == 7) throw std::runtime_error("task 7");
  }));
  EXPECT_EQ(ran, 20);
  EXPECT_TRUE(pool.run(4, [](int) {}));
}

TEST(RenderPool, OneThreadRunsEverythingOnTheCaller) {
  RenderPool pool(1);
  EXPECT_EQ(pool.threads(), 1);
  std::set<std::thread::id> seen;
  pool.run(10, [&](int) { seen.insert(std::this_thread::get_id()); });
  EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
}

namespace {

ChartEngineSettings settingsFrom(const char *text) {
  wxStringInputStream in(wxString::FromUTF8(text));
  wxFileConfig config(in);
  return readChartEngineSettings(&config);
}

}  // namespace

TEST(ChartEngineSettings, ReadFromThePlugInsGroupWithDefaultsForWhatIsMissingOrWrong) {
  const struct {
    const char *text;
    int threads;
    size_t cacheBytes;
  } cases[] = {
      {"[PlugIns/kav_pi]\nRenderThreads=3\nRowCacheMiB=16\n", 3, size_t(16) << 20},
      {"[PlugIns/kav_pi]\nRenderThreads=1\n", 1, 0},
      {"", 0, 0},
      {"[PlugIns/kav_pi]\nRenderThreads=0\nRowCacheMiB=0\n", 0, 0},
      {"[PlugIns/kav_pi]\nRenderThreads=-4\nRowCacheMiB=-1\n", 0, 0},
      {"[PlugIns/kav_pi]\nRenderThreads=100000\nRowCacheMiB=99999999\n", 0, 0},
      {"[PlugIns/kav_pi]\nRenderThreads=many\nRowCacheMiB=lots\n", 0, 0},
      {"[Other]\nRenderThreads=3\n", 0, 0},
  };
  for (const auto &c : cases) {
    const ChartEngineSettings s = settingsFrom(c.text);
    EXPECT_EQ(s.renderThreads, c.threads) << c.text;
    EXPECT_EQ(s.rowCacheBytes, c.cacheBytes) << c.text;
  }
  EXPECT_EQ(readChartEngineSettings(nullptr).renderThreads, 0);
}

namespace {

int threadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// A joined thread leaves the process's count a moment after the join
// returns: wait for the count, within a bound far beyond that moment.
int threadsOfThisProcessOnceAt(int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int now = threadsOfThisProcess();
  while (now != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    now = threadsOfThisProcess();
  }
  return now;
}

}  // namespace

// Starting the engine, as the plug-in's Init does for every host command,
// makes no thread until a drawing asks for the pool.
TEST(ChartEngineSettings, TheRenderThreadsStartWithTheFirstDrawingThatWantsThem) {
  const int before = threadsOfThisProcess();
  auto engine = std::make_unique<ChartEngine>(settingsFrom("[PlugIns/kav_pi]\nRenderThreads=5\n"));
  EXPECT_EQ(threadsOfThisProcess(), before);
  ASSERT_NE(chartRenderPool(), nullptr);
  EXPECT_EQ(threadsOfThisProcess(), before + 4);
  engine.reset();
  EXPECT_EQ(threadsOfThisProcessOnceAt(before), before);
}

TEST(ChartEngineSettings, StartedEngineHandsOutItsPoolAndBound) {
  EXPECT_EQ(chartRenderPool(), nullptr);
  EXPECT_EQ(chartRowCacheBytes(), size_t(256) << 20);  // 256 MiB unless set
  auto engine = std::make_unique<ChartEngine>(
      settingsFrom("[PlugIns/kav_pi]\nRenderThreads=2\nRowCacheMiB=8\n"));
  ASSERT_NE(chartRenderPool(), nullptr);
  EXPECT_EQ(chartRenderPool()->threads(), 2);
  EXPECT_EQ(chartRowCacheBytes(), size_t(8) << 20);
  // A new engine takes over from the one before.
  engine = std::make_unique<ChartEngine>(ChartEngineSettings{});
  EXPECT_EQ(chartRenderPool()->threads(), int(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_EQ(chartRowCacheBytes(), size_t(256) << 20);  // 256 MiB unless set
  engine.reset();
  EXPECT_EQ(chartRenderPool(), nullptr);
  EXPECT_EQ(chartRowCacheBytes(), size_t(256) << 20);
}
