/*
 * Listens on one socket for a pipe name and turns accepted clients into connections.
 * createInstance settles the directory and path, bindSocket claims the name, and waitForClient
 * hands over a PipeConnection that owns its descriptor. In both classes -1 stands for no
 * descriptor, which makes a second close harmless.
 */
#include "pipe_server.h"

#include "pipe_path.h"
#include "socket_address.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kav::pipe {

PipeConnection::PipeConnection(PipeConnection &&other) noexcept : m_fd(other.m_fd) {
  // The source gives up the descriptor, so that only one destructor closes it.
  other.m_fd = -1;
}

PipeConnection &PipeConnection::operator=(PipeConnection &&other) noexcept {
  if (this != &other) {
    close();
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

long PipeConnection::readMessage(void *buf, std::size_t capacity, int *err) {
  if (m_fd < 0) {
    *err = EBADF;
    return -1;
  }
  long got = receiveMessage(m_fd, buf, capacity, err);
  // A closed client is reported by both the 0 and the error code.
  if (got == 0) *err = EPIPE;
  return got;
}

long PipeConnection::write(const void *buf, std::size_t n, int *err) {
  if (m_fd < 0) {
    *err = EBADF;
    return -1;
  }
  // 150000 bytes take three calls, of 65536, 65536 and 18928.
  std::size_t chunk = std::min(n, kMaxWriteSize);
  for (;;) {
    // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which by
    // default ends the process.
    ssize_t sent = send(m_fd, buf, chunk, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno != EINTR) {
      *err = errno;
      return -1;
    }
  }
}

void PipeConnection::disconnect() {
  // Ends both directions but keeps the descriptor, which close still has to release.
  if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
}

void PipeConnection::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool PipeServer::createInstance(const std::string &name, int *err) {
  if (m_fd >= 0) return true;
  std::string dir, why;
  if (!socketDirectory(true, &dir, err)) return false;
  if (!pipeSocketPath(name, &m_path, &why)) {
    *err = isValidPipeName(name) ? ENAMETOOLONG : EINVAL;
    return false;
  }
  return bindSocket(err);
}

bool PipeServer::bindSocket(int *err) {
  struct stat st;
  if (lstat(m_path.c_str(), &st) == 0) {
    // Only a socket may be replaced; another kind of file under this name is left alone.
    if (!S_ISSOCK(st.st_mode)) {
      *err = EEXIST;
      return false;
    }
    if (socketHasListener(m_path)) {
      *err = EADDRINUSE;
      return false;
    }
    // Nobody listens on it, yet bind would fail as long as the file exists.
    unlink(m_path.c_str());
  }
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  sockaddr_un addr = socketAddress(m_path);
  // The socket file is for our own user whatever the creation mask; it is
  // closed to others before anyone can connect.
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      chmod(m_path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(fd, SOMAXCONN) != 0) {
    *err = errno;
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

bool PipeServer::waitForClient(PipeConnection *conn, int *err) {
  for (;;) {
    if (m_fd < 0) {
      *err = EBADF;
      return false;
    }
    int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // A signal, or a client that gave up before it was accepted, is no failure of the server.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      *err = errno;
      return false;
    }
    if (peerIsSameUser(fd)) {
      *conn = PipeConnection(fd);
      return true;
    }
    ::close(fd);
  }
}

void PipeServer::close() {
  // After a failed bind m_path may name a live server's socket, so the file is removed only by a
  // server that was listening.
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  unlink(m_path.c_str());
}

}  // namespace kav::pipe
