/*
 * Listens on a Unix socket file that stands for a named pipe and exchanges whole messages with the
 * clients it accepts. createInstance locks the folder, clears out dead sockets, then binds and
 * listens; after that waitForClient hands out connections that own their descriptors. The device
 * and inode noted after the bind tell close whether the file at the path is still this server's
 * own.
 */
#include "pipe_server.h"

#include "pipe_path.h"
#include "socket_address.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kav::pipe {

namespace {

// Held while a server binds and listens, and while it sweeps: a socket
// between its bind and its listen refuses connections as a dead one does,
// and no sweep may see one so.
class FolderLock {
 public:
  // flock waits until another holder lets go. The leading dot in the file's name keeps it out of
  // the sweep.
  explicit FolderLock(const std::string &dir)
      : m_fd(open((dir + "/.bind-lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR)) {
    if (m_fd >= 0) flock(m_fd, LOCK_EX);
  }
  ~FolderLock() {
    // Closing the descriptor releases the lock. The file stays, since removing it could leave two
    // servers holding locks on different files.
    if (m_fd >= 0) ::close(m_fd);
  }
  FolderLock(const FolderLock &) = delete;
  FolderLock &operator=(const FolderLock &) = delete;

 private:
  int m_fd;
};

// A socket that refuses connections has no server: one killed (SIGKILL,
// SIGHUP) could not remove it.
bool refusesConnections(const std::string &path) {
  // Non-blocking, so a live server with a full queue gives an immediate error instead of a wait.
  // Only ECONNREFUSED counts as dead; any other failure leaves the file alone.
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_un addr = socketAddress(path);
  const bool refused =
      connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
  ::close(fd);
  return refused;
}

void sweepDeadSockets(const std::string &dir) {
  DIR *folder = opendir(dir.c_str());
  if (!folder) return;
  // Collected first and removed after the listing ends, so the folder does not change while it is
  // being read.
  std::vector<std::string> dead;
  while (const dirent *entry = readdir(folder)) {
    const std::string path = dir + "/" + entry->d_name;
    struct stat st;
    if (entry->d_name[0] != '.' && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        refusesConnections(path))
      dead.push_back(path);
  }
  closedir(folder);
  for (const std::string &path : dead) unlink(path.c_str());
}

}  // namespace

// Takes plain values and makes two system calls, without allocating or locking, because a signal
// handler may call it.
void removeOwnSocket(const char *path, dev_t device, ino_t inode) {
  struct stat st;
  if (lstat(path, &st) == 0 && st.st_dev == device && st.st_ino == inode) unlink(path);
}

PipeConnection::PipeConnection(PipeConnection &&other) noexcept : m_fd(other.m_fd) {
  other.m_fd = -1;
}

PipeConnection &PipeConnection::operator=(PipeConnection &&other) noexcept {
  // Without this test, assigning a connection to itself would close its own socket.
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
  // A closed peer gives 0, not -1, so a caller must test for both.
  if (got == 0) *err = EPIPE;
  return got;
}

long PipeConnection::write(const void *buf, std::size_t n, int *err) {
  if (m_fd < 0) {
    *err = EBADF;
    return -1;
  }
  // The caller sends the rest: 150,000 bytes take calls of 65,536, 65,536 and 18,928, each its own
  // message.
  std::size_t chunk = std::min(n, kMaxWriteSize);
  for (;;) {
    // MSG_NOSIGNAL turns a vanished client into an EPIPE error; otherwise SIGPIPE could end the
    // process.
    ssize_t sent = send(m_fd, buf, chunk, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno != EINTR) {
      *err = errno;
      return -1;
    }
  }
}

void PipeConnection::disconnect() {
  // Ends traffic both ways but keeps the descriptor, so isOpen stays true until close.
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
  if (!pipeSocketPath(name, &m_file.path, &why)) {
    *err = isValidPipeName(name) ? ENAMETOOLONG : EINVAL;
    return false;
  }
  // Held until return, so it covers both the sweep and the bind.
  const FolderLock lock(dir);
  sweepDeadSockets(dir);
  return bindSocket(err);
}

bool PipeServer::bindSocket(int *err) {
  struct stat st;
  // bind fails on an existing path, so a leftover must go first. The sweep skips names that start
  // with a dot, so a dead socket of such a name is removed here.
  if (lstat(m_file.path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *err = EEXIST;
      return false;
    }
    if (socketHasListener(m_file.path)) {
      *err = EADDRINUSE;
      return false;
    }
    unlink(m_file.path.c_str());
  }
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  sockaddr_un addr = socketAddress(m_file.path);
  // The socket file is for our own user whatever the creation mask; it is
  // closed to others before anyone can connect.
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      chmod(m_file.path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(fd, SOMAXCONN) != 0) {
    *err = errno;
    ::close(fd);
    return false;
  }
  if (lstat(m_file.path.c_str(), &st) != 0) {
    *err = errno;
    ::close(fd);
    return false;
  }
  m_file.device = st.st_dev;
  m_file.inode = st.st_ino;
  // Set last, so after a failure the server still counts as closed and createInstance can be
  // called again.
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
      // A signal or a client that gave up while queued concerns no later client, so the wait goes
      // on.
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
  // A second call, or one without a successful bind, ends here and leaves the path untouched.
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  removeOwnSocket(m_file.path.c_str(), m_file.device, m_file.inode);
}

}  // namespace kav::pipe
