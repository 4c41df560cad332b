/*
 * Keeps the socket's path and identity in globals for a signal handler, filling them before the
 * handlers are installed.
 */
#include "quit_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace kav::server {

namespace {

// Kept where the handler may read it without allocating.
char g_socketPath[256];
dev_t g_socketDevice;
ino_t g_socketInode;

void onQuitSignal(int signo) {
  pipe::removeOwnSocket(g_socketPath, g_socketDevice, g_socketInode);
  // With the default action restored, the raised signal ends the process once the handler returns.
  signal(signo, SIG_DFL);
  raise(signo);
}

}  // namespace

bool removeSocketOnQuitSignals(const pipe::SocketFile &socket) {
  // The path may have 255 bytes, leaving one for the terminator.
  if (socket.path.size() >= sizeof g_socketPath) return false;
  std::memcpy(g_socketPath, socket.path.c_str(), socket.path.size() + 1);
  g_socketDevice = socket.device;
  g_socketInode = socket.inode;
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace kav::server
