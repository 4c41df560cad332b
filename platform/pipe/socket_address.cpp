/*
 * Builds AF_UNIX addresses, probes whether a socket file is being served, reads the peer's
 * credentials and receives single messages. The helpers keep no state between calls and leave the
 * caller's descriptor open; only the probe makes a socket of its own, which it closes itself.
 */
#include "socket_address.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kav::pipe {

sockaddr_un socketAddress(const std::string &path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path));
  addr.sun_path[sizeof addr.sun_path - 1] = '\0';
  return addr;
}

bool socketHasListener(const std::string &path) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_un addr = socketAddress(path);
  // EAGAIN means the listener's queue is full, so something still listens; a stale file gives
  // ECONNREFUSED instead. errno is read here, before close can change it.
  bool live = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 ||
              errno == EAGAIN;
  close(fd);
  return live;
}

bool peerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

long peerProcessId(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return 0;
  return cred.pid;
}

long receiveMessage(int fd, void *buf, std::size_t capacity, int *err) {
  iovec iov{buf, capacity};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  for (;;) {
    ssize_t got = recvmsg(fd, &msg, 0);
    if (got >= 0) {
      // A message longer than capacity arrives cut and its remainder is gone, so it is reported as
      // a failure and not as a short success.
      if (msg.msg_flags & MSG_TRUNC) {
        *err = EMSGSIZE;
        return -1;
      }
      return static_cast<long>(got);
    }
    if (errno != EINTR) {
      *err = errno;
      return -1;
    }
  }
}

}  // namespace kav::pipe
