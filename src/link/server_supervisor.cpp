#include "server_supervisor.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "detached_process.h"
#include "kav_catalogue.h"
#include "ocpn_plugin.h"
#include "pipe_client.h"
#include "pipe_path.h"
#include "server_location.h"
#include "xtr1_inStream.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kServerChecks = 10;
constexpr int kServerExitWaitMs = 2000;
// A silent server is given this long to go after SIGTERM before SIGKILL.
constexpr int kSilentServerEndMs = 300;
constexpr int kMessageBoxOk = 4;
// Whatever the peer does, validate_server gives up by then; the pauses of a
// server that never listens take about 11.5 s of it.
constexpr int kValidateBudgetMs = 15000;
// The longest one liveness check or shutdown order waits for a free
// instance or for its answer; a server answers within milliseconds.
constexpr int kCheckWaitMs = 2000;
constexpr int kListenPollMs = 5;

int pauseMs(const SupervisorState &state, int defaultMs) {
  const int ms = state.pauseMs;
  return ms > 0 ? ms : defaultMs;
}

Clock::time_point validateDeadline(const SupervisorState &state) {
  const int ms = state.budgetMs;
  return Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : kValidateBudgetMs);
}

long long msUntil(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

void pauseUntil(int ms, Clock::time_point deadline) {
  const long long left = msUntil(deadline);
  if (left > 0) wxMilliSleep(unsigned(std::min<long long>(ms, left)));
}

void trace(const SupervisorState &state, const char *text, int value = 0) {
  if (state.trace) printf(text, value);
}

// What one liveness check found.
struct Liveness {
  bool answered = false;
  bool listening = false;  // someone listens on the name, answering or not
};

// One liveness check through a fresh link; none once the deadline is past.
Liveness checkServer(Clock::time_point deadline) {
  const long long left = msUntil(deadline);
  if (left <= 0) return {};
  xtr1_inStream link;
  link.setWaitLimitMs(int(std::min<long long>(kCheckWaitMs, left)));
  Liveness check;
  check.answered = link.isAvailable();
  check.listening = link.serverListening();
  return check;
}

// What one call found, and the message box it has to show: a box runs an
// event loop, which may open a chart on this same thread, so it is shown
// only once the lock is let go.
struct Outcome {
  bool answered = false;
  wxString box;
};

// Logs the failure, clears the server path so that no later call starts a
// server, and keeps the box for after the lock.
Outcome giveUp(SupervisorState &state, const wxString &text, bool withBox) {
  wxLogMessage("%s", "kav_pi: " + text);
  state.serverPath.clear();
  return {false, withBox ? text : wxString()};
}

// The path tested and every other place the plug-in looked for the program.
wxString missingText(const wxString &path) {
  wxString text = kavTr("Cannot find the kav server utility at \n") + "{" + path + "}";
  for (const wxString &place : serverSearchPlaces(GetOCPN_ExePath()))
    if (place != path) text += "\n{" + place + "}";
  return text;
}

Outcome reportMissing(SupervisorState &state, const wxString &path) {
  const bool firstTime = !state.missingServerShown;
  state.missingServerShown = true;
  if (!firstTime) {
    state.serverPath.clear();
    return {};
  }
  return giveUp(state, missingText(path), true);
}

// A server cannot listen in a folder that is not private to this user, or
// that cannot hold its socket: say so instead of waiting for it.
wxString socketFolderProblem(const std::string &pipeName) {
  std::string dir, socketPath, why;
  std::string problem = kav::pipe::socketDirectoryProblem(&dir);
  if (problem.empty() && !kav::pipe::pipeSocketPath(pipeName, &socketPath, &why)) problem = why;
  if (problem.empty()) return {};
  return kavTr("The folder for the server's pipe cannot be used: \n") + "{" +
         wxString::FromUTF8(dir) + "}\n" + wxString::FromUTF8(problem);
}

// A started server listens within milliseconds; waiting for that instead of
// a fixed second is what makes the first chart open at once.
void awaitListening(const SupervisorState &state, const std::string &name, long pid) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(pauseMs(state, 1000));
  while (!kav::pipe::pipeHasListener(name) && Clock::now() < end && !awaitProcessEnd(pid, 0))
    wxMilliSleep(kListenPollMs);
}

// The server's trace output, when asked for, goes beside the plug-in's data.
std::string serverLogFile(const SupervisorState &state) {
  if (!state.verbose || state.dataDir.empty()) return {};
  return std::string((state.dataDir + "kavserverd.log").fn_str());
}

// The server's command line is an argument vector: the program path goes to
// exec as it is, so spaces or quotes in it never split it. The server gets
// the lifeline, so it ends with this process, however that ends.
bool startServer(SupervisorState &state, const wxString &path, const std::string &name,
                 int &error) {
  DetachedProgram server;
  server.argv = {std::string(path.fn_str()), "-p", name};
  wxString commandLine = state.serverPath + " -p " + wxString(name);
  if (state.verbose) {
    server.argv.push_back("-d");
    commandLine += " -d";
  }
  server.argv.insert(server.argv.end(), {"-w", std::to_string(kLifelineFd)});
  commandLine += wxString::Format(" -w %d", kLifelineFd);
  server.outputFile = serverLogFile(state);
  server.lifeline = true;
  wxLogMessage("%s", "kav_pi: starting serverd utility: " + commandLine);
  state.serverProcessId = startDetachedProcess(server, &error);
  if (state.serverProcessId == 0) return false;
  awaitListening(state, name, state.serverProcessId);
  return true;
}

// A server that has ended will not answer: the checks stop with it.
bool awaitServer(const SupervisorState &state, Clock::time_point deadline) {
  for (int count = kServerChecks; count > 0 && msUntil(deadline) > 0; --count) {
    if (checkServer(deadline).answered) {
      wxLogMessage("%s", "kav_pi: serverd Check OK..." + wxString::Format("LoopCount: %d", count));
      return true;
    }
    if (awaitProcessEnd(state.serverProcessId, 0)) return false;
    pauseUntil(pauseMs(state, 1000), deadline);
  }
  return false;
}

Outcome validateLocked(SupervisorState &state) {
  std::lock_guard<std::mutex> lock(state.supervising);
  const Clock::time_point deadline = validateDeadline(state);
  trace(state, "\n-------validate_server\n");
  const Liveness first = checkServer(deadline);
  if (first.answered) return {true, {}};

  wxString loop = wxString::Format(" nLoop: %d", 1);
  trace(state, "      validate_server, retry: %d \n", 1);
  wxLogMessage("%s", "Available FALSE, retrying..." + loop);
  // Only a server that listens but did not answer (a busy one) is worth
  // the pause; where nobody listens, the retry goes on at once.
  if (first.listening) pauseUntil(pauseMs(state, 500), deadline);
  if (checkServer(deadline).answered) {
    wxLogMessage("Available TRUE on retry.");
    return {true, {}};
  }

  wxString path = unquotedServerPath(state.serverPath);
  wxLogMessage("%s", "kav_pi: Checking server utility at {" + path + "}");
  // Cleared by an earlier call, which reported why.
  if (path.empty()) return {};
  // The name that did not answer is left to whoever holds it: from now on
  // the charts' links go where only this plug-in's server will listen, and
  // fail at once until it does.
  const std::string name = freshServerPipeName(getpid()).ToStdString();
  state.pipeName.set(name);
  if (!wxFileName::FileExists(path)) return reportMissing(state, path);
  const wxString folder = socketFolderProblem(name);
  if (!folder.empty()) return giveUp(state, folder, true);
  int error = 0;
  if (!startServer(state, path, name, error)) {
    // A start may fail for a passing reason (no process to spare): the
    // next chart tries again.
    const wxString text = kavTr("serverd utility at \n") + "{" + path + "}\n" +
                          kavTr(" could not be started.\n\n");
    wxLogMessage("kav_pi: serverd utility could not be started: %s (errno %d)",
                 wxString::FromUTF8(std::strerror(error)), error);
    return {false, text};
  }
  if (awaitServer(state, deadline)) return {true, {}};
  // Silent, it would hold every chart's link until its read limit.
  endStartedProcess(state.serverProcessId, kSilentServerEndMs);
  return giveUp(state, "serverd utility at \n{" + path + "}\n reports Unavailable.\n\n", false);
}

}  // namespace

void setSupervisorPauseMs(int ms) {
  if (SupervisorState *state = livingSupervisor()) state->pauseMs = ms;
}

void setSupervisorBudgetMs(int ms) {
  if (SupervisorState *state = livingSupervisor()) state->budgetMs = ms;
}

wxString freshServerPipeName(long processId) {
  std::random_device random;
  const unsigned long long part = (static_cast<unsigned long long>(random()) << 32) | random();
  return wxString::Format("OCPN_KAV%ld_%016llx", processId, part);
}

wxString unquotedServerPath(const wxString &quoted) {
  if (quoted.Find('"') == wxNOT_FOUND || quoted.length() < 2) return quoted;
  return quoted.Mid(1, quoted.length() - 2);
}

bool validate_server() {
  SupervisorState *state = livingSupervisor();
  if (!state) return false;
  const Outcome outcome = validateLocked(*state);
  if (!outcome.box.empty())
    OCPNMessageBox_PlugIn(nullptr, outcome.box, kavTr("kav_pi Message"), kMessageBoxOk, -1, -1);
  return outcome.answered;
}

void shutdown_server() {
  wxLogMessage("kav_pi: Shutdown_server");
  SupervisorState *state = livingSupervisor();
  if (!state) return;
  std::lock_guard<std::mutex> lock(state->supervising);
  if (state->serverProcessId == 0) return;
  xtr1_inStream link;
  link.setWaitLimitMs(kCheckWaitMs);  // a hung server must not hold the host's exit
  // Whoever else listens on the name (another host's server) is not ours to stop.
  link.Shutdown(state->serverProcessId);
  // A server started here ends now; waiting for it lets the plug-in reap it
  // before the host exits, instead of leaving an orphan for the system.
  if (link.isOK()) awaitProcessEnd(state->serverProcessId, kServerExitWaitMs);
}
