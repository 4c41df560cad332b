// validate_server and shutdown_server with the real kavserverd of the build,
// with scripted servers, and with programs that are missing, cannot run or
// never answer. Message boxes show as "messagebox: " lines (headless host).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bap_writer.h"
#include "fake_server.h"
#include "header_reply.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "kav_globals.h"
#include "log_recorder.h"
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

// The lines of the toolkit log while `run` runs, in order.
template <typename F>
std::vector<std::string> loggedLines(F run) {
  kavtest::LogRecorder recorder;
  wxLog *old = wxLog::SetActiveTarget(&recorder);
  run();
  wxLog::FlushActive();
  wxLog::SetActiveTarget(old);
  return recorder.lines;
}

// Long pauses make any pause that is taken plain to see.
constexpr int kLongPauseMs = 3000;

TEST_F(SupervisorTest, WhereNobodyListensTheServerIsStartedAndUsedAtOnce) {
  setenv("KAV_PI_TEST_TIMING_MS", std::to_string(kLongPauseMs).c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  bool answered = false;
  const std::vector<std::string> log = loggedLines([&] { answered = validate_server(); });
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(answered);
  // Neither the retry's pause nor a fixed wait after the start.
  EXPECT_LT(took, std::chrono::milliseconds(kLongPauseMs));
  const std::string path = KAV_PLUGIN_DIR "/kavserverd";
  const std::vector<std::string> expected = {
      "Available FALSE, retrying... nLoop: 1",
      "kav_pi: Checking server utility at {" + path + "}",
      "kav_pi: starting serverd utility: \"" + path + "\" -p " + serverPipeName + " -w 3",
      "kav_pi: serverd Check OK...LoopCount: 10"};
  EXPECT_EQ(log, expected);
}

TEST_F(SupervisorTest, AServerThatListensButDoesNotAnswerIsGivenTheRetryPause) {
  setenv("KAV_PI_TEST_TIMING_MS", std::to_string(kLongPauseMs).c_str(), 1);
  FakeServer busy(kav::kDefaultPipeName);
  busy.answer(kav::CMD_TEST, {{"NO"}});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(validate_server());  // the server it starts answers
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLongPauseMs));
  EXPECT_EQ(busy.requests().size(), 2u);
}

// A peer that accepts and never answers (a stopped or hung server) under
// the pipe name of this host's own server, at the real timings: the checks
// end at their read limits and the whole call within about fifteen seconds.
TEST_F(SupervisorTest, AServerThatNeverAnswersHoldsTheCallAboutFifteenSeconds) {
  unsetenv("KAV_PI_TEST_TIMING_MS");
  serverPipeName = serverPipeNameFor(getpid()).ToStdString();
  FakeServer hung(serverPipeName);  // reads every request, answers none
  ASSERT_TRUE(hung.listening());
  const auto start = std::chrono::steady_clock::now();
  bool answered = true;
  const std::vector<std::string> log = loggedLines([&] { answered = validate_server(); });
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(answered);
  EXPECT_LT(took, std::chrono::milliseconds(16500));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().find("kav_pi: serverd utility at \n{"), 0u) << log.back();
  EXPECT_NE(log.back().find(" reports Unavailable."), std::string::npos);
  EXPECT_TRUE(g_serverPath.empty());
  // The server started meanwhile found the name taken and ended.
  EXPECT_TRUE(processGone(g_serverProcessId));
  g_serverProcessId = 0;
}

// The ids of a process's descriptors with what each one is. One that the
// process closes while it is listed (a connection of the last check being
// let go) is not held, and is left out rather than read as nothing.
std::map<int, std::string> descriptors(long pid) {
  std::map<int, std::string> found;
  const fs::path dir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code listed, read;
  for (const auto &entry : fs::directory_iterator(dir, listed)) {
    const std::string what = fs::read_symlink(entry.path(), read).string();
    if (!read) found[std::stoi(entry.path().filename())] = what;
  }
  return found;
}

TEST_F(SupervisorTest, TheServerHoldsNoDescriptorOfTheHost) {
  // A file the host has open without close-on-exec, as its log once was.
  const std::string mark = m_runtime.path() + "/host-file";
  const int hostFile = open(mark.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(hostFile, 0);
  ASSERT_TRUE(validate_server());
  close(hostFile);
  const std::map<int, std::string> fds = descriptors(g_serverProcessId);
  for (int stream : {0, 1, 2}) EXPECT_EQ(fds.at(stream), "/dev/null") << stream;
  ASSERT_EQ(fds.count(3), 1u);
  EXPECT_EQ(fds.at(3).rfind("pipe:", 0), 0u) << fds.at(3);  // the lifeline
  for (const auto &[fd, what] : fds) {
    if (fd <= 3) continue;
    EXPECT_EQ(what.rfind("socket:", 0), 0u) << fd << " " << what;
  }
}

TEST_F(SupervisorTest, TraceOutputAskedForGoesToALogInTheDataFolder) {
  const std::string data = m_runtime.path() + "/data/kav_pi/";
  fs::create_directories(data);
  g_privateDataDir = wxString::FromUTF8(data);
  g_serverVerbose = true;
  const bool answered = validate_server();
  g_serverVerbose = false;
  ASSERT_TRUE(answered);
  EXPECT_TRUE(xtr1_inStream().isAvailable());
  shutdown_server();
  const std::string log = kavtest::readFile(data + "kavserverd.log");
  EXPECT_NE(log.find("Pipe Server: Main thread awaiting client connection on"), std::string::npos)
      << log;
  EXPECT_NE(log.find("opTY33\n"), std::string::npos) << log;
  g_serverProcessId = 0;
  g_privateDataDir.clear();
}

// The server lives as long as the host, not as long as the thread that
// happened to start it.
TEST_F(SupervisorTest, AServerStartedOnAThreadOutlivesTheThread) {
  std::thread([] { validate_server(); }).join();
  const long pid = g_serverProcessId;
  ASSERT_NE(pid, 0);
  // Time for a signal tied to the thread's end to arrive, were there one.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(validate_server());
  EXPECT_EQ(g_serverProcessId, pid);
  EXPECT_TRUE(processExists(pid));
}

TEST_F(SupervisorTest, AServerThatNeverAnswersDoesNotHoldTheShutdownLong) {
  FakeServer hung(kav::kDefaultPipeName);  // reads the order, answers nothing
  const auto start = std::chrono::steady_clock::now();
  shutdown_server();
  // The link's usual read limit is ten seconds; the order waits two.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  EXPECT_EQ(hung.requests().size(), 1u);
}

TEST_F(SupervisorTest, ShutdownWithoutAServerDoesNothing) {
  shutdown_server();
  EXPECT_FALSE(xtr1_inStream().isAvailable());
}

}  // namespace
