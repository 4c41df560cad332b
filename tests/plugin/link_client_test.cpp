// The server link against scripted servers on the real pipe: request bytes,
// reply parsing, and the replies that must make Load fail cleanly.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fake_server.h"
#include "header_reply.h"
#include "supervisor_state.h"
#include "temp_runtime_dir.h"
#include "xtr1_inStream.h"

namespace {

using Reply = FakeServer::Reply;

// Each test plays both ends of a real pipe: a FakeServer is told what to answer, an xtr1_inStream
// connects to it, and the test then looks at what the link kept and what the server recorded. The
// servers and links are locals of the test body, so they are gone before the members here are
// destroyed.
class LinkClientTest : public ::testing::Test {
 protected:
  kav::test::TempRuntimeDir m_runtime;
  // The links' pipe name and read limit, fresh for each test.
  SupervisorState m_supervisor;
};

// The links are temporaries, so each probe makes a new connection under the name in force at that
// moment.
TEST_F(LinkClientTest, ConnectsToTheDefaultNameUntilANameIsSet) {
  FakeServer defaultServer(kav::kDefaultPipeName);
  ASSERT_TRUE(defaultServer.listening());
  defaultServer.answer(kav::CMD_TEST, {{"OK"}});
  EXPECT_TRUE(xtr1_inStream().isAvailable());

  supervisorState().pipeName.set("OCPN_KAV0042");
  EXPECT_FALSE(xtr1_inStream().isAvailable());  // nothing listens on that name yet
  FakeServer namedServer("OCPN_KAV0042");
  namedServer.answer(kav::CMD_TEST, {{"OK"}});
  EXPECT_TRUE(xtr1_inStream().isAvailable());
  // One request each: the failed probe in between did not fall back to the default name, although
  // that server was still listening.
  EXPECT_EQ(defaultServer.requests().size(), 1u);
  EXPECT_EQ(namedServer.requests().size(), 1u);
}

TEST_F(LinkClientTest, EveryRequestIs769BytesWithThePathOnlyInHeaderRequests) {
  FakeServer server(kav::kDefaultPipeName);
  HeaderReplySpec draft;
  // A chart of height h has h + 1 offsets, so with the height left at zero a single entry makes
  // the smallest complete reply.
  draft.offsets = {0};
  server.answer(kav::CMD_TEST, {{"OK"}});
  server.answer(kav::CMD_SHUTDOWN, {{"BYE"}});
  server.answer(kav::CMD_READ_HEADER, {replyMessages(draft)});

  EXPECT_TRUE(xtr1_inStream().isAvailable());
  xtr1_inStream().Shutdown();
  EXPECT_TRUE(xtr1_inStream("/charts/a b.BAP").isOK());

  std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // In the order the three links above sent them.
  const unsigned char commands[] = {kav::CMD_TEST, kav::CMD_SHUTDOWN, kav::CMD_READ_HEADER};
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    // The size must hold before the bytes are read as a HeaderRequest below, hence an assertion
    // that stops the test.
    ASSERT_EQ(requests[i].size(), 769u);
    EXPECT_EQ(static_cast<unsigned char>(requests[i][0]), commands[i]);
    auto *request = reinterpret_cast<const kav::HeaderRequest *>(requests[i].data());
    EXPECT_EQ(std::string(request->chart_path), i == 2 ? "/charts/a b.BAP" : "");
    // The last 256 bytes, 513 to 768, are zero in all three requests, so no leftover memory of the
    // host goes out with them.
    EXPECT_EQ(requests[i].find_first_not_of('\0', 513), std::string::npos);
  }
}

// The server resolves paths in its own working folder, not the host's.
TEST_F(LinkClientTest, ARelativeChartPathIsSentMadeAbsolute) {
  FakeServer server(kav::kDefaultPipeName);
  HeaderReplySpec draft;
  draft.offsets = {0};
  server.answer(kav::CMD_READ_HEADER, {replyMessages(draft)});
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  for (const std::string path : {"charts/x.BAP", "../y.BAP", "/abs/z.BAP"})
    EXPECT_TRUE(xtr1_inStream(wxString::FromUTF8(path)).isOK()) << path;

  std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The folder is only put in front: "../y.BAP" keeps its dots and is not resolved, and a path
  // that is already absolute goes out unchanged.
  const std::vector<std::string> sent = {std::string(cwd) + "/charts/x.BAP",
                                         std::string(cwd) + "/../y.BAP", "/abs/z.BAP"};
  for (size_t i = 0; i < sent.size(); ++i)
    EXPECT_STREQ(reinterpret_cast<const kav::HeaderRequest *>(requests[i].data())->chart_path,
                 sent[i].c_str());
}

TEST_F(LinkClientTest, KeepsPaletteRefAndOffsetsOfAChartWithoutPlyLines) {
  FakeServer server(kav::kDefaultPipeName);
  HeaderReplySpec draft;
  draft.palettes = {"RGB/1,255,255,255", "DAY/1,250,250,250"};
  draft.refs = {"REF/1,0,0,50.4,-4.2", "REF/2,9,0,50.4,-4.1", "REF/3,9,4,50.3,-4.1"};
  draft.height = 4;
  // Five offsets for four rows. None is zero, so the zeros expected below for rows 5 and -1 can
  // only mean "out of range".
  draft.offsets = {100, 110, 120, 130, 140};
  server.answer(kav::CMD_READ_HEADER, {replyMessages(draft)});

  // The constructor with a path connects, asks and parses the whole reply; there is no exception
  // on failure, so isOK has to be looked at before the accessors are used.
  xtr1_inStream link("/charts/x.BAP");
  ASSERT_TRUE(link.isOK()) << link.errorText();
  ASSERT_NE(link.getHeader(), nullptr);
  EXPECT_STREQ(link.getHeader()->name, "FAKE CHART");
  EXPECT_STREQ(link.getPalette()[1].text, "DAY/1,250,250,250");
  EXPECT_STREQ(link.getRefLines()[2].text, "REF/3,9,4,50.3,-4.1");
  EXPECT_EQ(link.getPlyLines(), nullptr);
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(link.getRowOffset(k), draft.offsets[k]);
  EXPECT_EQ(link.getRowOffset(5), 0u);
  EXPECT_EQ(link.getRowOffset(-1), 0u);
}

TEST_F(LinkClientTest, AChartOfHeightZeroReadsAOneEntryTable) {
  FakeServer server(kav::kDefaultPipeName);
  HeaderReplySpec draft;
  draft.offsets = {792};
  server.answer(kav::CMD_READ_HEADER, {replyMessages(draft)});

  xtr1_inStream link("/charts/empty.BAP");
  ASSERT_TRUE(link.isOK()) << link.errorText();
  // A list with no entries is a null pointer even though the load succeeded, so callers must go by
  // the pointer or the count before indexing.
  EXPECT_EQ(link.getPalette(), nullptr);
  EXPECT_EQ(link.getRefLines(), nullptr);
  EXPECT_EQ(link.getRowOffset(0), 792u);
}

// How a reply goes wrong, and the error text Load must end with.
struct BadReply {
  const char *name;
  // Spoils the messages for a short reply and the header record for an absurd one; the test sends
  // the changed record only in the second case.
  void (*spoil)(kav::HeaderRecord &header, std::vector<std::string> &messages);
  const char *error;
  // A short reply ends with the server closing the connection; an absurd
  // one stays open, so that a Load that waits for more would hang.
  bool shortReply;
};

// The messages of the unspoiled reply are the header, two palette slots, one ref slot, one ply
// slot and the offset table, in that order. So resize(2) drops the second palette, resize(3) the
// ref and resize(4) the ply. The table has three entries of four bytes, and cutting it to 6 bytes
// ends it within the second.
const BadReply kBadReplies[] = {
    {"header cut short",
     [](kav::HeaderRecord &, std::vector<std::string> &m) { m = {m[0].substr(0, 100)}; },
     "Load:  READ error chdr", true},
    {"palette slot missing", [](kav::HeaderRecord &, std::vector<std::string> &m) { m.resize(2); },
     "Load:  READ error pal", true},
    {"ref slot missing", [](kav::HeaderRecord &, std::vector<std::string> &m) { m.resize(3); },
     "Load:  READ error ref", true},
    {"ply slot missing", [](kav::HeaderRecord &, std::vector<std::string> &m) { m.resize(4); },
     "Load:  READ error ply", true},
    {"offset table cut short",
     [](kav::HeaderRecord &, std::vector<std::string> &m) { m.back().resize(6); },
     "Load:  READ error off", true},
    {"absurd palette count",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.paletteCount = 0xFFFFFFFFu; },
     "Load:  READ error pal", false},
    {"absurd ref count",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.refCount = kav::kMaxSlotCount + 1; },
     "Load:  READ error ref", false},
    {"absurd ply count",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.plyCount = 0x7FFFFFFFu; },
     "Load:  READ error ply", false},
    {"negative height", [](kav::HeaderRecord &h, std::vector<std::string> &) { h.height = -1; },
     "Load:  READ error off", false},
    {"negative width", [](kav::HeaderRecord &h, std::vector<std::string> &) { h.width = -1; },
     "Load:  READ error chdr", false},
    {"absurd width",
     [](kav::HeaderRecord &h, std::vector<std::string> &) { h.width = 0x7FFFFFFF; },
     "Load:  READ error chdr", false},
    {"absurd height",
     [](kav::HeaderRecord &h, std::vector<std::string> &) {
       // One above the largest height accepted. A bad height is reported against the offset table,
       // whose length it sets, while a bad width counts against the header itself.
       h.height = kav::kMaxRasterDimension + 1;
     },
     "Load:  READ error off", false},
};

TEST_F(LinkClientTest, ABrokenOrAbsurdReplyFailsLoadWithTheTextOfItsPart) {
  HeaderReplySpec draft;
  draft.palettes = {"RGB/1,1,2,3", "RGB/2,4,5,6"};
  draft.refs = {"REF/1,0,0,50,-4"};
  draft.plys = {"PLY/1,50,-4"};
  draft.height = 2;
  draft.offsets = {10, 20, 30};
  for (const BadReply &bad : kBadReplies) {
    SCOPED_TRACE(bad.name);
    // A new server for each case, destroyed at the end of the round, so that the next one can take
    // the same name.
    FakeServer server(kav::kDefaultPipeName);
    kav::HeaderRecord header = headerRecordFor(draft);
    std::vector<std::string> messages = replyMessages(draft, header);
    bad.spoil(header, messages);
    // The messages were made before the header was spoiled, so the record is written into the
    // first one again. For a short reply this would undo the cut header.
    if (!bad.shortReply) messages[0] = bytesOf(&header, sizeof header);
    server.answer(kav::CMD_READ_HEADER, {messages, bad.shortReply});

    xtr1_inStream link("/charts/bad.BAP");
    EXPECT_FALSE(link.isOK());
    EXPECT_STREQ(link.errorText(), bad.error);
  }
}

TEST_F(LinkClientTest, APathLongerThan255BytesIsNeverSentCut) {
  FakeServer server(kav::kDefaultPipeName);
  HeaderReplySpec draft;
  draft.offsets = {0};
  server.answer(kav::CMD_READ_HEADER, {replyMessages(draft)});

  // The slash and 254 letters are exactly the limit, which still passes; one letter more is
  // refused.
  std::string longest = "/" + std::string(254, 'a');  // 255 bytes
  EXPECT_TRUE(xtr1_inStream(longest).isOK());
  xtr1_inStream tooLong(longest + "b");
  EXPECT_FALSE(tooLong.isOK());
  EXPECT_STREQ(tooLong.errorText(), "Load:  chart path longer than 255 bytes");
  // A two-byte character past the limit counts with its UTF-8 length.
  std::string umlauts;
  // 128 characters of two bytes are 256 bytes, one too many, although a count of characters would
  // let them pass.
  for (int i = 0; i < 128; ++i) umlauts += "\xc3\xa4";
  EXPECT_FALSE(xtr1_inStream(wxString::FromUTF8(umlauts)).isOK());

  std::vector<std::string> requests = server.requests();
  // Only the path of 255 bytes arrived: the other two were refused before anything was sent.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const kav::HeaderRequest *>(requests[0].data())->chart_path),
            longest);
}

TEST_F(LinkClientTest, IsAvailableIsFalseForAServerThatClosesOrAnswersOtherwise) {
  FakeServer server(kav::kDefaultPipeName);
  server.answer(kav::CMD_TEST, {{}, true});
  // The five pauses add up to 500 ms; the bound of 450 leaves some room for timing.
  auto start = std::chrono::steady_clock::now();
  xtr1_inStream closing;
  EXPECT_FALSE(closing.isAvailable());
  // A failed probe also leaves the link itself marked as failed.
  EXPECT_FALSE(closing.isOK());
  // Five reads, each followed by a 100 ms pause.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));

  // Replaces the earlier answer on the running server. "NO" is as long as "OK", so the link has to
  // compare the text and not just the length.
  server.answer(kav::CMD_TEST, {{"NO"}});
  EXPECT_FALSE(xtr1_inStream().isAvailable());
}

TEST_F(LinkClientTest, AServerThatStopsAnsweringEndsInAFailureNotAHang) {
  // Set before any link reads, as only this limit ends the waits below: the server neither answers
  // nor closes.
  setLinkReadLimitMs(50);
  FakeServer server(kav::kDefaultPipeName);
  HeaderReplySpec draft;
  draft.height = 3;
  draft.offsets = {1, 2, 3, 4};
  std::vector<std::string> messages = replyMessages(draft);
  // Two of the four entries, at four bytes each.
  messages.back().resize(8);  // half the table, and the connection stays open
  server.answer(kav::CMD_READ_HEADER, {messages});

  EXPECT_FALSE(xtr1_inStream().isAvailable());  // no answer to the test at all
  xtr1_inStream link("/charts/stalled.BAP");
  EXPECT_FALSE(link.isOK());
  EXPECT_STREQ(link.errorText(), "Load:  READ error off");
  setLinkReadLimitMs(0);
}

TEST_F(LinkClientTest, WithoutAServerNothingIsSentOrKept) {
  xtr1_inStream link("/charts/x.BAP");
  EXPECT_FALSE(link.isOK());
  EXPECT_EQ(link.getHeader(), nullptr);
  EXPECT_EQ(link.getRowOffset(0), 0u);
  xtr1_inStream probe;
  EXPECT_FALSE(probe.isOK());
  EXPECT_FALSE(probe.isAvailable());
  probe.Shutdown();
  // Without a connection the call fails before it would need the buffer, so a null one does no
  // harm here.
  EXPECT_FALSE(probe.readExact(nullptr, 4).isOK());
}

}  // namespace
