// The server killed (SIGKILL) while it sends a chart's header: the reply
// stream ends cut short, a load meanwhile fails cleanly, and the next chart
// starts a new server through validate_server and opens.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <wx/init.h>

#include <chrono>
#include <thread>

#include "chart_file.h"
#include "chart_xtr1.h"
#include "proc_stats.h"
#include "server_process.h"
#include "server_supervisor.h"
#include "temp_runtime_dir.h"
#include "xtr1_inStream.h"

namespace {

constexpr int kPolygonPoints = 20000;  // a reply of over a megabyte, far beyond the socket's buffer

constexpr std::chrono::seconds kDeadline{10};  // generous: the machine may be loaded

// Whether a server accepts connections on the current pipe name.
bool nameAccepts() {
  kav::pipe::PipeClient probe;
  int err = 0;
  return probe.open(supervisorState().pipeName.get(), 0, &err);
}

// An exiting process loses its command line before its listening socket
// closes: ended means reaped (or a zombie, which holds no socket) and the
// name refusing connections.
bool serverEnded(pid_t pid) {
  return kav::test::waitUntil([&] { return kav::test::processEnded(pid) && !nameAccepts(); },
                              kDeadline);
}

// A chart whose coverage polygon makes the header reply large.
bapfix::BapDraft largeReplyChart() {
  bapfix::BapDraft draft = bapfix::makeMercatorChart();
  for (int i = 0; i < kPolygonPoints; i++)
    draft.lines.push_back("PLY/" + std::to_string(5 + i) + ",50.35,-4.1");
  return draft;
}

// Bytes that arrive after the header record until the stream ends.
std::size_t drain(kav::pipe::PipeClient &client) {
  std::size_t total = 0;
  char buf[65536];
  int err = 0;
  for (long got; (got = client.read(buf, sizeof buf, &err)) > 0;) total += std::size_t(got);
  return total;
}

TEST(ServerKill, CutReplyFailsCleanlyAndTheNextChartStartsANewServer) {
  static wxInitializer toolkit;
  kav::test::TempRuntimeDir runtime;
  kav::test::ChartDir charts;
  SupervisorState supervisor(wxString("\"") + KAV_PLUGIN_DIR + "/kavserverd\"");
  setSupervisorPauseMs(50);
  const std::string big = charts.write("big.BAP", largeReplyChart());

  ChartXTR1 first;
  ASSERT_EQ(first.Init(big, 0), 0);
  const pid_t killed = pid_t(supervisorState().serverProcessId);
  ASSERT_GT(killed, 0);
  EXPECT_EQ(kav::test::serverPid(supervisorState().pipeName.get(), runtime.path()), killed);

  // Read the record only: the server blocks writing the polygon, and is killed there.
  kav::pipe::PipeClient client;
  int err = 0;
  ASSERT_TRUE(client.open(supervisorState().pipeName.get(), 1000, &err));
  const std::vector<char> request = kav::test::makeRequest(kav::CMD_READ_HEADER, big);
  ASSERT_TRUE(client.writeMessage(request.data(), request.size(), &err));
  kav::HeaderRecord record{};
  ASSERT_TRUE(kav::test::readExact(client, &record, sizeof record));
  ASSERT_GT(record.plyCount, std::uint32_t(kPolygonPoints));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(kill(killed, SIGKILL), 0);
  const std::size_t whole = record.paletteCount * sizeof(kav::PaletteSlot) +
                            record.refCount * sizeof(kav::RefSlot) +
                            record.plyCount * sizeof(kav::PlySlot) +
                            (std::size_t(record.height) + 1) * sizeof(kav::RowOffsetEntry);
  EXPECT_LT(drain(client), whole);
  ASSERT_TRUE(serverEnded(killed));

  {
    xtr1_inStream link(wxString::FromUTF8(big));
    EXPECT_FALSE(link.isOK());
    EXPECT_EQ(link.getHeader(), nullptr);
    EXPECT_EQ(link.getRowOffset(0), 0u);
  }

  ChartXTR1 next;
  EXPECT_EQ(next.Init(big, 0), 0);
  EXPECT_TRUE(next.IsReadyToRender());
  const pid_t restarted = pid_t(supervisorState().serverProcessId);
  EXPECT_GT(restarted, 0);
  EXPECT_NE(restarted, killed);
  EXPECT_EQ(kav::test::serverPid(supervisorState().pipeName.get(), runtime.path()), restarted);
  shutdown_server();
  EXPECT_TRUE(serverEnded(restarted));
}

}  // namespace
