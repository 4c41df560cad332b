/*
 * Keeps the socket path in a static buffer and installs one handler for both signals, which
 * unlinks the file and then lets the same signal end the process.
 */
#include "quit_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace kav::server {

namespace {

// Kept where the handler may read it without allocating.
char g_socketPath[256];

void onQuitSignal(int signo) {
  unlink(g_socketPath);
  // With the default action restored, the raised signal ends the process, and its parent sees a
  // death by signal and not a normal exit.
  signal(signo, SIG_DFL);
  raise(signo);
}

}  // namespace

bool removeSocketOnQuitSignals(const std::string &socketPath) {
  if (socketPath.size() >= sizeof g_socketPath) return false;
  // Copied before the handlers are set, so an early signal finds the whole path.
  std::memcpy(g_socketPath, socketPath.c_str(), socketPath.size() + 1);
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace kav::server
