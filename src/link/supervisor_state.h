// What the supervisor keeps between its calls and the charts' links read:
// the server program, the server started last and the pipe name it listens
// on, the messages already shown, and the waits. The plug-in holds one from
// Init to DeInit, so a later load starts afresh; the supervisor and the
// links reach the living one, from any thread.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <mutex>
#include <string>

// A text that the links of charts on any thread read while the supervisor
// sets it.
class GuardedText {
 public:
  std::string get() const;
  void set(const std::string &text);
  void clear() { set({}); }

 private:
  mutable std::mutex m_mutex;
  std::string m_text;
};

class SupervisorState {
 public:
  // The living state until it goes; one lives at a time. `serverPath` is
  // the server program's path in double quotes, `dataDir` the plug-in's
  // private data folder with a trailing separator.
  explicit SupervisorState(const wxString &serverPath = {}, const wxString &dataDir = {});
  ~SupervisorState();
  SupervisorState(const SupervisorState &) = delete;
  SupervisorState &operator=(const SupervisorState &) = delete;

  // Cleared by validate_server when the server cannot be found or brought up.
  wxString serverPath;
  // Where the server's trace output goes.
  wxString dataDir;
  // The id of the server started last; only that server is ever told to exit.
  long serverProcessId = 0;
  // The missing-server message box has been shown.
  bool missingServerShown = false;
  // Trace lines of the supervisor on standard output.
  bool trace = false;
  // Starts the server with its trace switch "-d".
  bool verbose = false;
  // Charts opened together on several threads start one server between
  // them; the fields above are written under it.
  std::mutex supervising;
  // 0: the usual pauses, the usual budget, the usual read limit.
  std::atomic<int> pauseMs{0};
  std::atomic<int> budgetMs{0};
  std::atomic<int> readLimitMs{0};
  // The pipe name of the server started last; empty means the server's
  // default name.
  GuardedText pipeName;
};

// The living state, or null.
SupervisorState *livingSupervisor();
// The living state; must not be called without one.
SupervisorState &supervisorState();
