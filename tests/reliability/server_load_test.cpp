// Many clients on one kavserverd at once: every reply complete and correct,
// the server's threads and descriptors back to their baseline after each
// round, its memory flat from round to round.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "chart_file.h"
#include "proc_stats.h"
#include "server_process.h"
#include "temp_runtime_dir.h"

using namespace kav;
using kav::pipe::PipeClient;
using kav::test::HeaderReply;

namespace {

constexpr int kClients = 64;
constexpr int kCharts = 16;
constexpr int kRounds = 4;
constexpr auto kRoundTime = std::chrono::milliseconds(1200);
constexpr int kMaxRequestsPerClient = 200;

template <typename T>
bool sameBytes(const std::vector<T> &a, const std::vector<T> &b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameReply(const HeaderReply &a, const HeaderReply &b) {
  return std::memcmp(&a.record, &b.record, sizeof a.record) == 0 &&
         sameBytes(a.palette, b.palette) && sameBytes(a.refs, b.refs) &&
         sameBytes(a.plys, b.plys) && sameBytes(a.rowOffsets, b.rowOffsets);
}

// Polls until the value reaches at most `target`; the last value seen.
template <typename F>
long settle(F value, long target) {
  long v = value();
  for (int i = 0; i < 300 && v > target; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    v = value();
  }
  return v;
}

class ServerLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kCharts; i++) {
      bapfix::MercatorChartOptions o;
      o.width = 40 + 13 * i;
      o.height = 30 + 7 * i;
      o.name = "LOAD CHART " + std::to_string(i);
      o.bitsPerPixel = 1 + i % 7;
      o.storedPolynomials = i % 2 == 1;
      m_paths.push_back(
          m_charts.write("load" + std::to_string(i) + ".BAP", bapfix::makeMercatorChart(o)));
    }
  }

  // One round: every client asks for charts in turn until the time is up.
  int runRound(const std::vector<HeaderReply> &expected, int *requests) {
    std::atomic<int> bad{0}, done{0};
    const auto end = std::chrono::steady_clock::now() + kRoundTime;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; c++)
      clients.emplace_back([&, c] {
        PipeClient client;
        if (!m_server->connect(client, m_pipe)) return void(bad++);
        // At least one request each, however late the client got in.
        for (int k = 0;
             k < kMaxRequestsPerClient && (k == 0 || std::chrono::steady_clock::now() < end); k++) {
          const int chart = (c + k) % kCharts;
          HeaderReply reply;
          if (!test::requestHeader(client, m_paths[chart], &reply) ||
              !sameReply(reply, expected[chart]))
            bad++;
          done++;
        }
      });
    for (std::thread &t : clients) t.join();
    *requests = done;
    return bad;
  }

  test::TempRuntimeDir m_runtime;
  test::ChartDir m_charts;
  std::vector<std::string> m_paths;
  const std::string m_pipe = "LOAD" + std::to_string(getpid());
  std::unique_ptr<test::ServerProcess> m_server;
};

TEST_F(ServerLoadTest, SixtyFourClientsGetCompleteRepliesAndLeaveNothingBehind) {
  m_server = std::make_unique<test::ServerProcess>(std::vector<std::string>{"-p", m_pipe},
                                                   m_charts.path());
  std::vector<HeaderReply> expected(kCharts);
  {
    PipeClient client;
    ASSERT_TRUE(m_server->connect(client, m_pipe));
    for (int i = 0; i < kCharts; i++)
      ASSERT_TRUE(test::requestHeader(client, m_paths[i], &expected[i]));
  }
  const pid_t pid = test::serverPid(m_pipe, m_runtime.path());
  ASSERT_GT(pid, 0);
  const long baseThreads = settle([&] { return test::threadCount(pid); }, 1);
  const long baseFds = test::openDescriptors(pid);

  std::vector<long> rss;
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    int requests = 0;
    EXPECT_EQ(runRound(expected, &requests), 0);
    EXPECT_GE(requests, kClients);
    EXPECT_EQ(settle([&] { return test::threadCount(pid); }, baseThreads), baseThreads);
    EXPECT_EQ(settle([&] { return test::openDescriptors(pid); }, baseFds), baseFds);
    rss.push_back(test::residentKb(pid));
    std::printf("round %d: %d requests, VmRSS %ld kB\n", round, requests, rss.back());
  }
  // The first round grows the allocator's per-thread arenas; later rounds
  // reuse them. AddressSanitizer's quarantine holds freed memory by design,
  // and ThreadSanitizer's allocator keeps per-thread caches of its own, so
  // memory is measured in the plain build only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LE(rss.back(), rss[1] + 2048);
#endif
}

}  // namespace
