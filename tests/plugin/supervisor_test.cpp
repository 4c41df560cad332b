// validate_server and shutdown_server with the real kavserverd of the build,
// with scripted servers, and with programs that are missing, cannot run or
// never answer. Message boxes show as "messagebox: " lines (headless host).
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bap_writer.h"
#include "fake_server.h"
#include "header_reply.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "log_recorder.h"
#include "pipe_client.h"
#include "pipe_path.h"
#include "process_watch.h"
#include "server_process.h"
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
    setSupervisorPauseMs(20);
    kavhost::hostSettings().exePath = wxString::FromUTF8(m_runtime.path() + "/host/opencpn");
    kavhost::hostSettings().dataDir = wxString::FromUTF8(m_runtime.path() + "/data");
    ASSERT_TRUE(kavhost::startToolkit(true));
    supervisorState().serverPath = quoted(KAV_PLUGIN_DIR "/kavserverd");
  }
  void TearDown() override {
    if (supervisorState().serverProcessId != 0) {
      shutdown_server();
      killIfRunning(supervisorState().serverProcessId);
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
  // What the plug-in would hold from Init to DeInit, fresh for each test.
  SupervisorState m_supervisor;
};

// Hosts whose ids share their last four digits once shared a server.
TEST_F(SupervisorTest, PipeNamesHoldTheWholeProcessIdAndDifferForEveryStart) {
  std::set<std::string> names;
  for (long pid : {1234L, 11234L, 4194303L}) {
    for (int start = 0; start < 2; ++start) {
      const std::string name = freshServerPipeName(pid).ToStdString();
      EXPECT_EQ(name.rfind("OCPN_KAV" + std::to_string(pid) + "_", 0), 0u) << name;
      EXPECT_TRUE(kav::pipe::isValidPipeName(name)) << name;
      EXPECT_TRUE(names.insert(name).second) << name;
    }
  }
}

TEST_F(SupervisorTest, AServerThatAnswersAtOnceIsUsedAsItIs) {
  for (const std::string name : {"", "OCPN_KAV0007"}) {
    SCOPED_TRACE(name);
    supervisorState().pipeName.set(name);
    FakeServer server(name.empty() ? kav::kDefaultPipeName : name);
    server.answer(kav::CMD_TEST, {{"OK"}});
    EXPECT_TRUE(validate_server());
    EXPECT_EQ(supervisorState().pipeName.get(), name);
    EXPECT_EQ(supervisorState().serverProcessId, 0);
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST_F(SupervisorTest, StartsTheServerServesAHeaderAndShutsItDown) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(validate_server());
  std::string log = testing::internal::GetCapturedStderr();
  const std::string name = supervisorState().pipeName.get();
  EXPECT_EQ(name.rfind("OCPN_KAV" + std::to_string(getpid()) + "_", 0), 0u) << name;
  EXPECT_NE(log.find("kav_pi: starting serverd utility: \"" KAV_PLUGIN_DIR "/kavserverd\" -p " +
                     name),
            std::string::npos)
      << log;
  long pid = supervisorState().serverProcessId;
  ASSERT_TRUE(processExists(pid));
  EXPECT_TRUE(validate_server());  // answers now without a second start
  EXPECT_EQ(supervisorState().serverProcessId, pid);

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
  supervisorState().serverProcessId = 0;
}

TEST_F(SupervisorTest, AHostDirectoryWithSpacesAndQuotesKeepsWorking) {
  fs::path dir = fs::path(m_runtime.path()) / "my \"host\" dir" / "plugins" / "kav_pi";
  fs::create_directories(dir);
  fs::copy_file(KAV_PLUGIN_DIR "/kavserverd", dir / "kavserverd");
  supervisorState().serverPath = quoted((dir / "kavserverd").string());

  testing::internal::CaptureStderr();
  bool answered = validate_server();
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answered) << log;
  EXPECT_NE(log.find("Checking server utility at {" + (dir / "kavserverd").string() + "}"),
            std::string::npos);
  EXPECT_NE(log.find("starting serverd utility: " + std::string(supervisorState().serverPath.utf8_str())),
            std::string::npos);
}

// The folder of this test program, where the plug-in's library would be.
std::string programFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

TEST_F(SupervisorTest, AMissingProgramIsReportedOnceWithEveryPlaceLookedAt) {
  const std::string path = m_runtime.path() + "/no such dir/kavserverd";
  supervisorState().serverPath = quoted(path);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(validate_server());
  EXPECT_TRUE(supervisorState().serverPath.empty());
  EXPECT_FALSE(validate_server());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(log, "messagebox: kav_pi Message: Cannot find the kav server utility at "), 1)
      << log;
  // The box's lines are joined with spaces on standard error.
  const std::string places = "Cannot find the kav server utility at  {" + path + "} {" +
                             programFolder() + "/kav_pi/kavserverd} {" + programFolder() +
                             "/kavserverd} {" + m_runtime.path() + "/host/plugins/kav_pi/kavserverd}";
  EXPECT_NE(log.find("messagebox: kav_pi Message: " + places + "\n"), std::string::npos) << log;
  EXPECT_EQ(supervisorState().serverProcessId, 0);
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

// A start that fails may fail for a passing reason: it is reported with its
// errno, and the next chart tries again, here once the program can run.
TEST_F(SupervisorTest, AProgramThatCannotRunIsReportedWithItsReasonAndTriedAgain) {
  const std::string path = writeProgram("kavserverd", "not a program", 0644);
  supervisorState().serverPath = quoted(path);
  testing::internal::CaptureStderr();
  const std::vector<std::string> lines = loggedLines([] { EXPECT_FALSE(validate_server()); });
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(log, "messagebox: kav_pi Message: serverd utility at "), 1) << log;
  EXPECT_NE(log.find(" could not be started."), std::string::npos);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "kav_pi: serverd utility could not be started: Permission denied (errno 13)"),
            lines.end());
  EXPECT_EQ(supervisorState().serverProcessId, 0);
  fs::copy_file(KAV_PLUGIN_DIR "/kavserverd", path, fs::copy_options::overwrite_existing);
  chmod(path.c_str(), 0755);
  EXPECT_TRUE(validate_server());
  EXPECT_NE(supervisorState().serverProcessId, 0);
}

TEST_F(SupervisorTest, AProgramThatNeverAnswersIsGivenUpAndNotStartedAgain) {
  supervisorState().serverPath = quoted(writeProgram("silent", "#!/bin/sh\nexec sleep 30\n", 0755));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(validate_server());
  std::string log = testing::internal::GetCapturedStderr();
  long silent = supervisorState().serverProcessId;
  // Ended: left running it would hold every chart's link until its read limit.
  EXPECT_TRUE(processGone(silent));
  EXPECT_NE(log.find(" reports Unavailable."), std::string::npos) << log;
  EXPECT_EQ(log.find("LoopCount"), std::string::npos);
  EXPECT_EQ(countOf(log, "messagebox: "), 0);
  EXPECT_TRUE(supervisorState().serverPath.empty());

  supervisorState().serverProcessId = 0;
  EXPECT_FALSE(validate_server());
  EXPECT_EQ(supervisorState().serverProcessId, 0);
  killIfRunning(silent);
}


// Long pauses make any pause that is taken plain to see.
constexpr int kLongPauseMs = 3000;

TEST_F(SupervisorTest, WhereNobodyListensTheServerIsStartedAndUsedAtOnce) {
  setSupervisorPauseMs(kLongPauseMs);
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
      "kav_pi: starting serverd utility: \"" + path + "\" -p " + supervisorState().pipeName.get() + " -w 3",
      "kav_pi: serverd Check OK...LoopCount: 10"};
  EXPECT_EQ(log, expected);
}

TEST_F(SupervisorTest, AServerThatListensButDoesNotAnswerIsGivenTheRetryPause) {
  setSupervisorPauseMs(kLongPauseMs);
  FakeServer busy(kav::kDefaultPipeName);
  busy.answer(kav::CMD_TEST, {{"NO"}});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(validate_server());  // the server it starts answers
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLongPauseMs));
  EXPECT_EQ(busy.requests().size(), 2u);
}

// The server this plug-in started stops answering (stopped, as a hung one
// would be): the chart that finds it so pays for the checks once, at the
// real timings, and it and every later chart are served by a server started
// under a fresh name; the silent one hears nothing more.
TEST_F(SupervisorTest, AServerThatStopsAnsweringIsReplacedByAFreshOne) {
  setSupervisorPauseMs(0);
  ASSERT_TRUE(validate_server());
  const long stopped = supervisorState().serverProcessId;
  const std::string stoppedName = supervisorState().pipeName.get();
  ASSERT_EQ(kill(pid_t(stopped), SIGSTOP), 0);
  const std::string chart = m_runtime.path() + "/chart.BAP";
  ASSERT_TRUE(bapfix::writeBap(chart, bapfix::makeMercatorChart()));

  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(validate_server());
    xtr1_inStream link(wxString::FromUTF8(chart));
    ASSERT_TRUE(link.isOK()) << link.errorText();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(supervisorState().pipeName.get(), stoppedName);
  EXPECT_NE(supervisorState().serverProcessId, stopped);
  EXPECT_TRUE(processExists(supervisorState().serverProcessId));
  // Two checks of the silent one, for all five charts.
  EXPECT_LT(took, std::chrono::milliseconds(2 * 2000 + 500 + 10000));
  killIfRunning(stopped);
}

// A started server that listens on its name but never answers: the checks
// end at their read limits, the whole call when its budget is spent (a
// short one here; fifteen seconds unless set), and the silent server is
// ended, so that the charts' links find nobody instead of waiting for it.
TEST_F(SupervisorTest, AStartedServerThatNeverAnswersHoldsTheCallForItsBudget) {
  setSupervisorPauseMs(0);
  constexpr int kBudgetMs = 1500;
  setSupervisorBudgetMs(kBudgetMs);
  supervisorState().serverPath = quoted(writeProgram("silent-listener",
                                     "#!/usr/bin/env python3\n"
                                     "import os, socket, sys, time\n"
                                     "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)\n"
                                     "s.bind(os.environ['XDG_RUNTIME_DIR'] + '/kav/' + sys.argv[2])\n"
                                     "s.listen(64)\n"
                                     "time.sleep(60)\n",
                                     0755));
  const auto start = std::chrono::steady_clock::now();
  bool answered = true;
  const std::vector<std::string> log = loggedLines([&] { answered = validate_server(); });
  const auto took = std::chrono::steady_clock::now() - start;
  setSupervisorBudgetMs(0);
  EXPECT_FALSE(answered);
  EXPECT_GE(took, std::chrono::milliseconds(kBudgetMs));
  EXPECT_LT(took, std::chrono::milliseconds(kBudgetMs + 3000));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().find("kav_pi: serverd utility at \n{"), 0u) << log.back();
  EXPECT_NE(log.back().find(" reports Unavailable."), std::string::npos);
  EXPECT_TRUE(supervisorState().serverPath.empty());
  EXPECT_TRUE(processGone(supervisorState().serverProcessId));
  EXPECT_FALSE(kav::pipe::pipeHasListener(supervisorState().pipeName.get()));
}

// A second host whose server answers on the name in use: it is used, and
// never told to exit, whether this plug-in started nothing or something else.
TEST_F(SupervisorTest, AServerThisPlugInDidNotStartIsNeverShutDown) {
  const std::string name = "OCPN_KAV_other_host";
  kav::test::ServerProcess other({"-p", name}, m_runtime.path());
  kav::pipe::PipeClient probe;
  ASSERT_TRUE(other.connect(probe, name));
  probe.close();
  supervisorState().pipeName.set(name);
  ASSERT_TRUE(validate_server());
  EXPECT_EQ(supervisorState().serverProcessId, 0);
  for (long started : {0L, long(getpid())}) {
    SCOPED_TRACE(started);
    supervisorState().serverProcessId = started;
    shutdown_server();
    EXPECT_TRUE(xtr1_inStream().isAvailable());
  }
  supervisorState().serverProcessId = 0;
}

// A socket folder no server can listen in: the call says what is wrong with
// it, starts nothing, and a later call says nothing more.
struct FolderDamage {
  const char *name;
  // False when the damage cannot be done here (no root, no mount).
  bool (*damage)(const std::string &dir, const std::string &spare);
  const char *reason;
};

const FolderDamage kFolderDamages[] = {
    {"open to others",
     [](const std::string &dir, const std::string &) {
       return mkdir(dir.c_str(), 0700) == 0 && chmod(dir.c_str(), 0777) == 0;
     },
     "other users may use it (mode 0777, 0700 is needed)"},
    {"a link to a private folder",
     [](const std::string &dir, const std::string &spare) {
       return mkdir(spare.c_str(), 0700) == 0 && symlink(spare.c_str(), dir.c_str()) == 0;
     },
     "it is a symbolic link"},
    {"a file",
     [](const std::string &dir, const std::string &) {
       return bool(std::ofstream(dir) << "squatter");
     },
     "it is not a folder"},
    {"another user's",
     [](const std::string &dir, const std::string &) {
       return geteuid() == 0 && mkdir(dir.c_str(), 0700) == 0 && chown(dir.c_str(), 65534, 65534) == 0;
     },
     "it belongs to another user (user id 65534)"},
    {"full",
     [](const std::string &dir, const std::string &) {
       // Its one inode is the folder itself.
       return mkdir(dir.c_str(), 0700) == 0 &&
              mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k,nr_inodes=1,mode=0700") == 0;
     },
     "it cannot hold a socket: No space left on device"},
};

TEST_F(SupervisorTest, ASocketFolderNoServerCanUseIsNamedWithWhatIsWrong) {
  const std::string dir = m_runtime.socketDir();
  const std::string spare = m_runtime.path() + "/elsewhere";
  for (const FolderDamage &folder : kFolderDamages) {
    SCOPED_TRACE(folder.name);
    umount2(dir.c_str(), MNT_DETACH);
    fs::remove_all(dir);
    fs::remove_all(spare);
    if (!folder.damage(dir, spare)) {
      std::printf("not tried here: a socket folder %s\n", folder.name);
      continue;
    }
    supervisorState().serverPath = quoted(KAV_PLUGIN_DIR "/kavserverd");
    supervisorState().serverProcessId = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(validate_server());
    EXPECT_FALSE(validate_server());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(supervisorState().serverProcessId, 0);
    EXPECT_EQ(countOf(log, "messagebox: "), 1) << log;
    EXPECT_NE(log.find("messagebox: kav_pi Message: The folder for the server's pipe cannot be "
                       "used:  {" + dir + "} " + folder.reason + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("kav_pi: The folder for the server's pipe cannot be used: \n{" + dir +
                       "}\n" + folder.reason),
              std::string::npos)
        << log;
  }
  umount2(dir.c_str(), MNT_DETACH);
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
  const std::map<int, std::string> fds = descriptors(supervisorState().serverProcessId);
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
  supervisorState().dataDir = wxString::FromUTF8(data);
  supervisorState().verbose = true;
  const bool answered = validate_server();
  supervisorState().verbose = false;
  ASSERT_TRUE(answered);
  // The shutdown cuts every other connection at once, also one that has sent
  // its answer and not yet printed the line after it; the answer to a second
  // test on the same connection comes only once that line is in the log.
  kav::pipe::PipeClient client;
  int err = 0;
  ASSERT_TRUE(client.open(supervisorState().pipeName.get(), 1000, &err)) << err;
  const std::vector<char> test = kav::test::makeRequest(kav::CMD_TEST);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(client.writeMessage(test.data(), test.size(), &err)) << err;
    char reply[2] = {};
    ASSERT_TRUE(kav::test::readExact(client, reply, sizeof reply));
    EXPECT_EQ(std::string(reply, 2), "OK");
  }
  shutdown_server();
  const std::string log = kavtest::readFile(data + "kavserverd.log");
  EXPECT_NE(log.find("Pipe Server: Main thread awaiting client connection on"), std::string::npos)
      << log;
  EXPECT_NE(log.find("opTY33\n"), std::string::npos) << log;
  supervisorState().serverProcessId = 0;
  supervisorState().dataDir.clear();
}

// The server lives as long as the host, not as long as the thread that
// happened to start it.
TEST_F(SupervisorTest, AServerStartedOnAThreadOutlivesTheThread) {
  std::thread([] { validate_server(); }).join();
  const long pid = supervisorState().serverProcessId;
  ASSERT_NE(pid, 0);
  // Time for a signal tied to the thread's end to arrive, were there one.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(validate_server());
  EXPECT_EQ(supervisorState().serverProcessId, pid);
  EXPECT_TRUE(processExists(pid));
}

// Charts' links on other threads read the pipe name while the supervisor
// sets it (ThreadSanitizer tells when that is not safe).
TEST_F(SupervisorTest, LinksOnOtherThreadsReadThePipeNameWhileItIsSet) {
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::thread reader([&] {
    while (!stop)
      if (xtr1_inStream().isAvailable()) ++answered;
  });
  ASSERT_TRUE(validate_server());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answered == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  reader.join();
  EXPECT_GT(answered, 0);
}

TEST_F(SupervisorTest, AServerThatNeverAnswersDoesNotHoldTheShutdownLong) {
  FakeServer hung(kav::kDefaultPipeName);  // reads the order, answers nothing
  supervisorState().serverProcessId = getpid();             // the fake server runs in this process
  const auto start = std::chrono::steady_clock::now();
  shutdown_server();
  supervisorState().serverProcessId = 0;
  // The link's usual read limit is ten seconds; the order waits two.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  EXPECT_EQ(hung.requests().size(), 1u);
}

TEST_F(SupervisorTest, ShutdownWithoutAServerDoesNothing) {
  shutdown_server();
  EXPECT_FALSE(xtr1_inStream().isAvailable());
}

}  // namespace
