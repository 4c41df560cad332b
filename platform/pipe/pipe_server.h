// Server side of the pipe: instances and the connections they become.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kav::pipe {

// The most bytes one write call takes; a caller loops over the rest.
constexpr std::size_t kMaxWriteSize = 64 * 1024;

// One client connection (a connected pipe instance). Owns its socket.
class PipeConnection {
 public:
  PipeConnection() = default;
  explicit PipeConnection(int fd) : m_fd(fd) {}
  ~PipeConnection() { close(); }
  PipeConnection(PipeConnection &&other) noexcept;
  PipeConnection &operator=(PipeConnection &&other) noexcept;
  PipeConnection(const PipeConnection &) = delete;
  PipeConnection &operator=(const PipeConnection &) = delete;

  // Reads one message. Returns its length, 0 with EPIPE when the client has
  // closed, -1 on failure (EMSGSIZE when the message exceeds `capacity`).
  long readMessage(void *buf, std::size_t capacity, int *err);
  // Sends up to kMaxWriteSize bytes as one message; returns what it took.
  long write(const void *buf, std::size_t n, int *err);
  // Messages are handed to the peer at once, so there is nothing to wait for.
  bool flush() { return m_fd >= 0; }
  void disconnect();
  void close();
  bool isOpen() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// A socket file as its server bound it: the path, and the file's identity,
// so that the server removes its own socket only, never one that another
// server has bound under the same name since.
struct SocketFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// Removes the file at `path` when it is still the one of that identity.
// Safe in a signal handler.
void removeOwnSocket(const char *path, dev_t device, ino_t inode);

// The listening end of one pipe name.
class PipeServer {
 public:
  PipeServer() = default;
  ~PipeServer() { close(); }
  PipeServer(const PipeServer &) = delete;
  PipeServer &operator=(const PipeServer &) = delete;

  // The first call binds the pipe's socket: socket files that dead servers
  // left in the folder are removed, a live server's name fails with
  // EADDRINUSE. The one listening socket serves every later instance, so
  // later calls succeed.
  bool createInstance(const std::string &name, int *err);
  // Waits for the next client; connections of other users are dropped.
  bool waitForClient(PipeConnection *conn, int *err);
  // Stops listening and removes the socket file, when it is still ours.
  void close();
  const std::string &socketPath() const { return m_file.path; }
  const SocketFile &socketFile() const { return m_file; }

 private:
  bool bindSocket(int *err);

  int m_fd = -1;
  SocketFile m_file;
};

}  // namespace kav::pipe
