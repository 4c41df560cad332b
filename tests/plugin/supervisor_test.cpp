// validate_server and shutdown_server with the real kavserverd of the build,
// with scripted servers, and with programs that are missing, cannot run or
// never answer. Message boxes show as "messagebox: " lines (headless host).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "bap_writer.h"
#include "fake_server.h"
#include "header_reply.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "kav_globals.h"
#include "process_watch.h"
#include "server_supervisor.h"
#include "temp_runtime_dir.h"
#include "xtr1_inStream.h"

namespace fs = std::filesystem;

namespace {

int countOf(const std::string &text, const std::string &word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

wxString quoted(const std::string &path) { return "\"" + wxString::FromUTF8(path) + "\""; }

class SupervisorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KAV_PI_TEST_TIMING_MS", "20", 1);
    kavhost::hostSettings().dataDir = wxString::FromUTF8(m_runtime.path() + "/data");
    ASSERT_TRUE(kavhost::startToolkit(true));
    serverPipeName.clear();
    g_serverProcessId = 0;
    g_missingServerShown = false;
    g_serverPath = quoted(KAV_PLUGIN_DIR "/kavserverd");
  }
  void TearDown() override {
    if (g_serverProcessId != 0) {
      shutdown_server();
      killIfRunning(g_serverProcessId);
    }
    kavhost::stopToolkit();
  }

  // A program file in the test's own folder.
  std::string writeProgram(const std::string &name, const std::string &text, mode_t mode) {
    std::string path = m_runtime.path() + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }

  kav::test::TempRuntimeDir m_runtime;
};

TEST_F(SupervisorTest, PipeNamesComeFromTheLastFourDigitsOfTheProcessId) {
  EXPECT_EQ(serverPipeNameFor(123456), "OCPN_KAV3456");
  EXPECT_EQ(serverPipeNameFor(42), "OCPN_KAV0042");
  EXPECT_EQ(serverPipeNameFor(10000), "OCPN_KAV0000");
}

TEST_F(SupervisorTest, AServerThatAnswersAtOnceIsUsedAsItIs) {
  for (const std::string name : {"", "OCPN_KAV0007"}) {
    SCOPED_TRACE(name);
    serverPipeName = name;
    FakeServer server(name.empty() ? kav::kDefaultPipeName : name);
    server.answer(kav::CMD_TEST, {{"OK"}});
    EXPECT_TRUE(validate_server());
    EXPECT_EQ(serverPipeName, name);
    EXPECT_EQ(g_serverProcessId, 0);
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST_F(SupervisorTest, StartsTheServerServesAHeaderAndShutsItDown) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(validate_server());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(serverPipeName, serverPipeNameFor(getpid()).ToStdString());
  EXPECT_NE(log.find("kav_pi: starting serverd utility: \"" KAV_PLUGIN_DIR "/kavserverd\" -p " +
                     serverPipeName),
            std::string::npos)
      << log;
  long pid = g_serverProcessId;
  ASSERT_TRUE(processExists(pid));
  EXPECT_TRUE(validate_server());  // answers now without a second start
  EXPECT_EQ(g_serverProcessId, pid);

  // A chart without PLY lines: its offsets follow the REF slots directly.
  bapfix::BapDraft draft = bapfix::makeMercatorChart();
  draft.lines.erase(std::remove_if(draft.lines.begin(), draft.lines.end(),
                                  [](const std::string &l) { return l.rfind("PLY/", 0) == 0; }),
                   draft.lines.end());
  const std::string chart = m_runtime.path() + "/noply.BAP";
  bapfix::BapFile file = bapfix::encodeBap(draft);
  ASSERT_TRUE(bapfix::writeFile(chart, file.bytes));
  xtr1_inStream link(wxString::FromUTF8(chart));
  ASSERT_TRUE(link.isOK()) << link.errorText();
  EXPECT_EQ(link.getHeader()->width, draft.image.width);
  EXPECT_EQ(link.getHeader()->height, draft.image.height);
  EXPECT_EQ(link.getHeader()->plyCount, 0u);
  EXPECT_EQ(link.getPlyLines(), nullptr);
  EXPECT_GT(link.getHeader()->refCount, 0u);
  for (int k = 0; k <= draft.image.height; ++k) ASSERT_EQ(link.getRowOffset(k), file.rowOffsets[k]);

  // Ended and reaped by the time the shutdown returns.
  shutdown_server();
  EXPECT_FALSE(processExists(pid));
  EXPECT_FALSE(xtr1_inStream().isAvailable());
  g_serverProcessId = 0;
}

TEST_F(SupervisorTest, AHostDirectoryWithSpacesAndQuotesKeepsWorking) {
  fs::path dir = fs::path(m_runtime.path()) / "my \"host\" dir" / "plugins" / "kav_pi";
  fs::create_directories(dir);
  fs::copy_file(KAV_PLUGIN_DIR "/kavserverd", dir / "kavserverd");
  g_serverPath = quoted((dir / "kavserverd").string());

  testing::internal::CaptureStderr();
  bool answered = validate_server();
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answered) << log;
  EXPECT_NE(log.find("Checking server utility at {" + (dir / "kavserverd").string() + "}"),
            std::string::npos);
  EXPECT_NE(log.find("starting serverd utility: " + std::string(g_serverPath.utf8_str())),
            std::string::npos);
}

TEST_F(SupervisorTest, AMissingProgramIsReportedOnce) {
  g_serverPath = quoted(m_runtime.path() + "/no such dir/kavserverd");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(validate_server());
  EXPECT_TRUE(g_serverPath.empty());
  EXPECT_FALSE(validate_server());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(log, "messagebox: kav_pi Message: Cannot find the kav server utility at "), 1)
      << log;
  EXPECT_EQ(g_serverProcessId, 0);
}

TEST_F(SupervisorTest, AProgramThatCannotRunIsReportedAndNotTriedAgain) {
  g_serverPath = quoted(writeProgram("kavserverd", "not a program", 0644));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(validate_server());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(log, "messagebox: kav_pi Message: serverd utility at "), 1) << log;
  EXPECT_NE(log.find(" could not be started."), std::string::npos);
  EXPECT_TRUE(g_serverPath.empty());
}

TEST_F(SupervisorTest, AProgramThatNeverAnswersIsGivenUpAndNotStartedAgain) {
  g_serverPath = quoted(writeProgram("silent", "#!/bin/sh\nexec sleep 30\n", 0755));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(validate_server());
  std::string log = testing::internal::GetCapturedStderr();
  long silent = g_serverProcessId;
  EXPECT_TRUE(processExists(silent));
  EXPECT_NE(log.find(" reports Unavailable."), std::string::npos) << log;
  EXPECT_EQ(log.find("LoopCount"), std::string::npos);
  EXPECT_EQ(countOf(log, "messagebox: "), 0);
  EXPECT_TRUE(g_serverPath.empty());

  g_serverProcessId = 0;
  EXPECT_FALSE(validate_server());
  EXPECT_EQ(g_serverProcessId, 0);
  killIfRunning(silent);
  EXPECT_TRUE(processGone(silent));
}

TEST_F(SupervisorTest, ShutdownWithoutAServerDoesNothing) {
  shutdown_server();
  EXPECT_FALSE(xtr1_inStream().isAvailable());
}

}  // namespace
