/*
 * Connects to a pipe's socket and presents the server's messages as a byte stream. open finds the
 * path, checks the directory and repeats connectOnce until it succeeds, fails for good or runs out
 * of time. read serves bytes from m_buffer between m_begin and m_end and receives again only when
 * they are used up; close empties that range, so no leftover reaches the next connection.
 */
#include "pipe_client.h"

#include "pipe_path.h"
#include "pipe_server.h"
#include "socket_address.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace kav::pipe {

namespace {

// Room for the largest server message plus slack for a foreign peer's header.
constexpr std::size_t kReadBufferSize = kMaxWriteSize + 4096;

}  // namespace

bool pipeHasListener(const std::string &pipeName) {
  std::string path, why;
  return pipeSocketPath(pipeName, &path, &why) && socketHasListener(path);
}

bool PipeClient::open(const std::string &pipeName, int waitMs, int *err) {
  close();
  std::string path, why, dir;
  if (!pipeSocketPath(pipeName, &path, &why)) {
    *err = isValidPipeName(pipeName) ? ENAMETOOLONG : EINVAL;
    return false;
  }
  // A client does not create the directory, but it refuses one that fails the owner and mode
  // checks.
  if (!socketDirectory(false, &dir, err)) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!connectOnce(path, err)) {
    // On a non-blocking local socket EAGAIN means the server's queue is full, the one case worth
    // retrying. The deadline is tested after an attempt, so a waitMs of 0 still tries once.
    if (*err != EAGAIN) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      *err = ETIMEDOUT;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m_buffer.resize(kReadBufferSize);
  return true;
}

bool PipeClient::connectOnce(const std::string &path, int *err) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  sockaddr_un addr = socketAddress(path);
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    *err = errno;
    ::close(fd);
    return false;
  }
  // Only the connect had to be non-blocking; from here on reads wait for the server.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  m_fd = fd;
  return true;
}

bool PipeClient::writeMessage(const void *buf, std::size_t n, int *err) {
  if (m_fd < 0) {
    *err = EBADF;
    return false;
  }
  for (;;) {
    ssize_t sent = send(m_fd, buf, n, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<std::size_t>(sent) == n;
    if (errno != EINTR) {
      *err = errno;
      return false;
    }
  }
}

long PipeClient::read(void *buf, std::size_t n, int *err) {
  if (m_fd < 0) {
    *err = EBADF;
    return -1;
  }
  if (n == 0) return 0;
  if (m_begin == m_end) {
    long got = receiveMessage(m_fd, m_buffer.data(), m_buffer.size(), err);
    if (got <= 0) return got;
    m_begin = 0;
    m_end = static_cast<std::size_t>(got);
  }
  // A 10-byte message read with n = 4 comes out as 4, 4 and 2 bytes: one call does not reach into
  // the next message.
  std::size_t take = std::min(n, m_end - m_begin);
  std::memcpy(buf, m_buffer.data() + m_begin, take);
  m_begin += take;
  return static_cast<long>(take);
}

bool PipeClient::setReadTimeout(int ms, int *err) {
  // 1500 ms becomes 1 s and 500000 µs.
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  if (m_fd >= 0 && setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0) return true;
  *err = m_fd >= 0 ? errno : EBADF;
  return false;
}

long PipeClient::serverProcessId() const { return m_fd >= 0 ? peerProcessId(m_fd) : 0; }

void PipeClient::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_begin = m_end = 0;
}

}  // namespace kav::pipe
