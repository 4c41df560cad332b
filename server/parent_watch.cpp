/*
 * Blocks a detached thread on a descriptor and ends the whole process when reading it ends.
 */
#include "parent_watch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kav::server {

namespace {

void awaitEndOfFile(int fd) {
  char bytes[64];
  for (;;) {
    const ssize_t got = read(fd, bytes, sizeof bytes);
    // Bytes received are discarded; a read error other than EINTR counts as end-of-file.
    if (got == 0 || (got < 0 && errno != EINTR)) return;
  }
}

}  // namespace

bool watchParent(int fd, const pipe::SocketFile &socket) {
  try {
    // Captured by value, since the thread outlives this call.
    std::thread([fd, socket] {
      awaitEndOfFile(fd);
      pipe::removeOwnSocket(socket.path.c_str(), socket.device, socket.inode);
      std::fflush(stdout);
      std::_Exit(0);
    }).detach();
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

}  // namespace kav::server
