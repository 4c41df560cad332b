// A chart opened through the loaded plug-in against a header server that
// lies: replies cut short, counts no server sends. Init fails with its log
// line, never waits long for bytes that do not come, and never asks for more
// memory than the largest reply the link accepts.
#include <wx/log.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "header_reply.h"
#include "loaded_plugin.h"
#include "test_charts.h"

namespace faults {
namespace {

// The largest single buffer a header reply may need: the offset table of the
// tallest raster the link accepts, or a full set of one kind of slot.
constexpr std::size_t kLargestReplyBuffer =
    std::max<std::size_t>((kav::kMaxRasterDimension + 1) * sizeof(kav::RowOffsetEntry),
                          kav::kMaxSlotCount * sizeof(kav::RefSlot));

class CapturedLog : public wxLog {
 public:
  bool contains(const std::string &line) const {
    for (const std::string &l : m_lines)
      if (l == line) return true;
    return false;
  }
  std::string all() const {
    std::string text;
    for (const std::string &l : m_lines) text += l + "\n";
    return text;
  }

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString &msg) override {
    m_lines.push_back(std::string(msg.utf8_str()));
  }

 private:
  std::vector<std::string> m_lines;
};

struct LyingReply {
  const char *name;
  void (*spoil)(kav::HeaderRecord &header, std::vector<std::string> &messages);
  // Whether the server drops the connection after its messages; otherwise it
  // stays open, so a link that waited for the promised bytes would hang.
  bool closeAfter;
  const char *logLine;  // followed by the chart's path
};

const char kFinalServerError[] = "   KAV_PI: chart local server error, final: ";

const LyingReply kLyingReplies[] = {
    {"header record cut short",
     [](kav::HeaderRecord &, std::vector<std::string> &m) { m = {m[0].substr(0, 300)}; }, true,
     kFinalServerError},
    {"four thousand million palettes promised",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.paletteCount = 0xFFFFFFFFu; }, false,
     kFinalServerError},
    {"the most ref slots promised, one sent",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.refCount = kav::kMaxSlotCount; },
     true, kFinalServerError},
    {"one ply slot more than any server sends",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.plyCount = kav::kMaxSlotCount + 1; },
     false, kFinalServerError},
    {"tallest raster promised, offset table cut short",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.height = kav::kMaxRasterDimension; },
     true, kFinalServerError},
    {"a thousand ply slots promised, three sent, the connection held open",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.plyCount = 1000; }, false,
     kFinalServerError},
    {"negative height", [](kav::HeaderRecord &h, std::vector<std::string> &) { h.height = -5; },
     false, kFinalServerError},
    {"height beyond any raster",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.height = 0x7FFFFFFF; }, false,
     kFinalServerError},
    {"width beyond any raster",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.width = 0x7FFFFFFF; }, false,
     kFinalServerError},
    {"complete reply of a chart without width",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.width = 0; }, true,
     "   KAV_PI: chart header content error 2: "},
};

class HostileServerTest : public LoadedPlugin {
 protected:
  void SetUp() override {
    // A server that stops sending is given up after this long, not ten seconds.
    std::ofstream(m_runtime.path() + "/kavhost.conf") << "[PlugIns/kav_pi]\nServerReadLimitMs=200\n";
    LoadedPlugin::SetUp();
    m_oldLog = wxLog::SetActiveTarget(&m_log);
  }
  void TearDown() override {
    wxLog::SetActiveTarget(m_oldLog);
    LoadedPlugin::TearDown();
  }
  CapturedLog m_log;
  wxLog *m_oldLog = nullptr;
};

TEST_F(HostileServerTest, ALyingReplyFailsInitWithItsLogLineAndBoundedMemory) {
  HeaderReplySpec draft;
  draft.palettes = {"RGB/1,1,2,3", "DAY/1,4,5,6"};
  draft.refs = {"REF/1,0,0,50.4,-4.2"};
  draft.plys = {"PLY/1,50.4,-4.2", "PLY/2,50.3,-4.2", "PLY/3,50.3,-4.05"};
  draft.height = 2;
  draft.offsets = {800, 810, 820};
  // The file is there and sound; only the server's account of it lies.
  const std::string path = writeChart(bapfix::makeMercatorChart(), "lying.BAP");
  for (const LyingReply &lie : kLyingReplies) {
    SCOPED_TRACE(lie.name);
    // The plug-in's supervisor finds this server answering on the default
    // pipe name and never starts a real one.
    FakeServer server(kav::kDefaultPipeName);
    ASSERT_TRUE(server.listening());
    server.answer(kav::CMD_TEST, {{"OK"}});
    kav::HeaderRecord header = headerRecordFor(draft);
    std::vector<std::string> messages = replyMessages(draft, header);
    lie.spoil(header, messages);
    if (messages.size() > 1) messages[0] = bytesOf(&header, sizeof header);
    server.answer(kav::CMD_READ_HEADER, {messages, lie.closeAfter});

    std::unique_ptr<PlugInChartBase> chart(m_loader.createChart());
    ASSERT_NE(chart, nullptr);
    AllocationWatch watch;
    EXPECT_EQ(chart->Init(wxString::FromUTF8(path), 0), 2);
    EXPECT_LE(watch.largestRequest(), kLargestReplyBuffer);
    wxLog::FlushActive();
    EXPECT_TRUE(m_log.contains(lie.logLine + path)) << m_log.all();
    EXPECT_FALSE(chart->IsReadyToRender());
    wxRect all(0, 0, 4, 4);
    std::vector<unsigned char> bits(4 * 4 * 3);
    EXPECT_FALSE(chart->GetChartBits(all, bits.data(), 1));
  }
}

// A server that answers its checks but stops in mid-reply holds each of the
// chart's two tries only as long as the loaded plug-in's ServerReadLimitMs.
TEST_F(HostileServerTest, AStalledReplyIsGivenUpAtTheConfiguredReadLimit) {
  HeaderReplySpec draft;
  draft.plys = {"PLY/1,50.4,-4.2", "PLY/2,50.3,-4.2", "PLY/3,50.3,-4.05"};
  draft.height = 2;
  draft.offsets = {800, 810, 820};
  const std::string path = writeChart(bapfix::makeMercatorChart(), "stalled.BAP");
  FakeServer server(kav::kDefaultPipeName);
  server.answer(kav::CMD_TEST, {{"OK"}});
  std::vector<std::string> messages = replyMessages(draft, headerRecordFor(draft));
  messages.resize(1);  // the record, then nothing, the connection held open
  server.answer(kav::CMD_READ_HEADER, {messages, false});
  std::unique_ptr<PlugInChartBase> chart(m_loader.createChart());
  ASSERT_NE(chart, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(chart->Init(wxString::FromUTF8(path), 0), 2);
  // Ten seconds is the limit without the setting; the two tries take 400 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace faults
