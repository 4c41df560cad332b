#include "server_supervisor.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "detached_process.h"
#include "kav_globals.h"
#include "ocpn_plugin.h"
#include "xtr1_inStream.h"

long g_serverProcessId = 0;
bool g_missingServerShown = false;
bool g_supervisorTrace = false;
bool g_serverVerbose = false;

namespace {

constexpr int kServerChecks = 10;
constexpr int kServerExitWaitMs = 2000;
constexpr int kMessageBoxOk = 4;

// The pauses of the supervisor: 500 ms before the retry, 1000 ms after the
// start and between checks. The test suite shortens all three to the value
// of KAV_PI_TEST_TIMING_MS; nothing else sets it.
int pauseMs(int defaultMs) {
  const char *testValue = std::getenv("KAV_PI_TEST_TIMING_MS");
  if (testValue == nullptr) return defaultMs;
  int ms = std::atoi(testValue);
  return ms > 0 ? ms : defaultMs;
}

void trace(const char *text, int value = 0) {
  if (g_supervisorTrace) printf(text, value);
}

bool serverAnswers() {
  xtr1_inStream link;
  return link.isAvailable();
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

// The server's command line is an argument vector: the program path goes to
// exec as it is, so spaces or quotes in it never split it.
bool startServer(const wxString &path) {
  // Links of other charts read the name without the lock: it is written once.
  const std::string name = serverPipeNameFor(getpid()).ToStdString();
  if (serverPipeName != name) serverPipeName = name;
  std::vector<std::string> argv = {std::string(path.fn_str()), "-p", serverPipeName};
  wxString commandLine = g_serverPath + " -p " + wxString(serverPipeName);
  if (g_serverVerbose) {
    argv.push_back("-d");
    commandLine += " -d";
  }
  wxLogMessage("%s", "kav_pi: starting serverd utility: " + commandLine);
  g_serverProcessId = startDetachedProcess(argv);
  wxMilliSleep(pauseMs(1000));
  if (g_serverProcessId != 0) return true;

  wxString text = kavTr("serverd utility at \n") + "{" + path + "}\n" +
                  kavTr(" could not be started.\n\n");
  showMessage(text);
  wxLogMessage("%s", "kav_pi: " + text);
  g_serverPath.clear();
  return false;
}

bool awaitServer(const wxString &path) {
  for (int count = kServerChecks; count > 0; --count) {
    if (serverAnswers()) {
      wxLogMessage("%s", "kav_pi: serverd Check OK..." + wxString::Format("LoopCount: %d", count));
      return true;
    }
    wxMilliSleep(pauseMs(1000));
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
  trace("\n-------validate_server\n");
  if (serverAnswers()) return true;

  wxString loop = wxString::Format(" nLoop: %d", 1);
  trace("      validate_server, retry: %d \n", 1);
  wxLogMessage("%s", "Available FALSE, retrying..." + loop);
  wxMilliSleep(pauseMs(500));
  if (serverAnswers()) {
    wxLogMessage("Available TRUE on retry.");
    return true;
  }

  wxString path = unquotedServerPath(g_serverPath);
  wxLogMessage("%s", "kav_pi: Checking server utility at {" + path + "}");
  if (path.empty() || !wxFileName::FileExists(path)) return reportMissing(path);
  if (!startServer(path)) return false;
  return awaitServer(path);
}

void shutdown_server() {
  wxLogMessage("kav_pi: Shutdown_server");
  xtr1_inStream link;
  link.Shutdown();
  // A server started here ends now; waiting for it lets the plug-in reap it
  // before the host exits, instead of leaving an orphan for the system.
  if (g_serverProcessId != 0 && link.isOK()) awaitProcessEnd(g_serverProcessId, kServerExitWaitMs);
}
