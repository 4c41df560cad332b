#include "server_supervisor.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "detached_process.h"
#include "kav_globals.h"
#include "ocpn_plugin.h"
#include "pipe_client.h"
#include "xtr1_inStream.h"

long g_serverProcessId = 0;
bool g_missingServerShown = false;
bool g_supervisorTrace = false;
bool g_serverVerbose = false;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kServerChecks = 10;
constexpr int kServerExitWaitMs = 2000;
constexpr int kMessageBoxOk = 4;
// Whatever the peer does, validate_server gives up by then; the pauses of a
// server that never listens take about 11.5 s of it.
constexpr auto kValidateBudget = std::chrono::milliseconds(15000);
// The longest one liveness check or shutdown order waits for a free
// instance or for its answer; a server answers within milliseconds.
constexpr int kCheckWaitMs = 2000;
constexpr int kListenPollMs = 5;

// The pauses of the supervisor: 500 ms before the retry, 1000 ms after the
// start and between checks. The test suite shortens all three to the value
// of KAV_PI_TEST_TIMING_MS; nothing else sets it.
int pauseMs(int defaultMs) {
  const char *testValue = std::getenv("KAV_PI_TEST_TIMING_MS");
  if (testValue == nullptr) return defaultMs;
  int ms = std::atoi(testValue);
  return ms > 0 ? ms : defaultMs;
}

long long msUntil(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

void pauseUntil(int ms, Clock::time_point deadline) {
  const long long left = msUntil(deadline);
  if (left > 0) wxMilliSleep(unsigned(std::min<long long>(ms, left)));
}

void trace(const char *text, int value = 0) {
  if (g_supervisorTrace) printf(text, value);
}

struct Check {
  bool answered = false;
  bool listening = false;  // someone listens on the name, answering or not
};

// One liveness check through a fresh link; none once the deadline is past.
Check checkServer(Clock::time_point deadline) {
  const long long left = msUntil(deadline);
  if (left <= 0) return {};
  xtr1_inStream link;
  link.setWaitLimitMs(int(std::min<long long>(kCheckWaitMs, left)));
  Check check;
  check.answered = link.isAvailable();
  check.listening = link.serverListening();
  return check;
}

// A started server listens within milliseconds; waiting for that instead of
// a fixed second is what makes the first chart open at once.
void awaitListening(const std::string &name) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(pauseMs(1000));
  while (!kav::pipe::pipeHasListener(name) && Clock::now() < end) wxMilliSleep(kListenPollMs);
}

void showMessage(const wxString &text) {
  OCPNMessageBox_PlugIn(nullptr, text, kavTr("kav_pi Message"), kMessageBoxOk, -1, -1);
}

bool reportMissing(const wxString &path) {
  wxString text = kavTr("Cannot find the kav server utility at \n") + "{" + path + "}";
  if (!g_missingServerShown) {
    showMessage(text);
    wxLogMessage("%s", "kav_pi: " + text);
    g_missingServerShown = true;
  }
  g_serverPath.clear();
  return false;
}

// The server's trace output, when asked for, goes beside the plug-in's data.
std::string serverLogFile() {
  if (!g_serverVerbose || g_privateDataDir.empty()) return {};
  return std::string((g_privateDataDir + "kavserverd.log").fn_str());
}

// The server's command line is an argument vector: the program path goes to
// exec as it is, so spaces or quotes in it never split it. The server gets
// the lifeline, so it ends with this process, however that ends.
bool startServer(const wxString &path) {
  // Links of other charts read the name without the lock: it is written once.
  const std::string name = serverPipeNameFor(getpid()).ToStdString();
  if (serverPipeName != name) serverPipeName = name;
  DetachedProgram server;
  server.argv = {std::string(path.fn_str()), "-p", serverPipeName};
  wxString commandLine = g_serverPath + " -p " + wxString(serverPipeName);
  if (g_serverVerbose) {
    server.argv.push_back("-d");
    commandLine += " -d";
  }
  server.argv.insert(server.argv.end(), {"-w", std::to_string(kLifelineFd)});
  commandLine += wxString::Format(" -w %d", kLifelineFd);
  server.outputFile = serverLogFile();
  server.lifeline = true;
  wxLogMessage("%s", "kav_pi: starting serverd utility: " + commandLine);
  g_serverProcessId = startDetachedProcess(server);
  if (g_serverProcessId != 0) {
    awaitListening(serverPipeName);
    return true;
  }

  wxString text = kavTr("serverd utility at \n") + "{" + path + "}\n" +
                  kavTr(" could not be started.\n\n");
  showMessage(text);
  wxLogMessage("%s", "kav_pi: " + text);
  g_serverPath.clear();
  return false;
}

bool awaitServer(const wxString &path, Clock::time_point deadline) {
  for (int count = kServerChecks; count > 0 && msUntil(deadline) > 0; --count) {
    if (checkServer(deadline).answered) {
      wxLogMessage("%s", "kav_pi: serverd Check OK..." + wxString::Format("LoopCount: %d", count));
      return true;
    }
    pauseUntil(pauseMs(1000), deadline);
  }
  wxLogMessage("%s", "kav_pi: serverd utility at \n{" + path + "}\n reports Unavailable.\n\n");
  g_serverPath.clear();
  return false;
}

}  // namespace

wxString serverPipeNameFor(long processId) {
  return wxString::Format("OCPN_KAV%04d", int(processId % 10000));
}

wxString unquotedServerPath(const wxString &quoted) {
  if (quoted.Find('"') == wxNOT_FOUND || quoted.length() < 2) return quoted;
  return quoted.Mid(1, quoted.length() - 2);
}

bool validate_server() {
  // Charts opened together on several threads start one server between them.
  static std::mutex s_validating;
  std::lock_guard<std::mutex> lock(s_validating);
  const Clock::time_point deadline = Clock::now() + kValidateBudget;
  trace("\n-------validate_server\n");
  const Check first = checkServer(deadline);
  if (first.answered) return true;

  wxString loop = wxString::Format(" nLoop: %d", 1);
  trace("      validate_server, retry: %d \n", 1);
  wxLogMessage("%s", "Available FALSE, retrying..." + loop);
  // Only a server that listens but did not answer (a busy one) is worth
  // the pause; where nobody listens, the retry goes on at once.
  if (first.listening) pauseUntil(pauseMs(500), deadline);
  if (checkServer(deadline).answered) {
    wxLogMessage("Available TRUE on retry.");
    return true;
  }

  wxString path = unquotedServerPath(g_serverPath);
  wxLogMessage("%s", "kav_pi: Checking server utility at {" + path + "}");
  if (path.empty() || !wxFileName::FileExists(path)) return reportMissing(path);
  if (!startServer(path)) return false;
  return awaitServer(path, deadline);
}

void shutdown_server() {
  wxLogMessage("kav_pi: Shutdown_server");
  xtr1_inStream link;
  link.setWaitLimitMs(kCheckWaitMs);  // a hung server must not hold the host's exit
  link.Shutdown();
  // A server started here ends now; waiting for it lets the plug-in reap it
  // before the host exits, instead of leaving an orphan for the system.
  if (g_serverProcessId != 0 && link.isOK()) awaitProcessEnd(g_serverProcessId, kServerExitWaitMs);
}
