// Client side of the pipe: one connection read as a byte stream.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kav::pipe {

// True when a server listens on the pipe (it accepts or queues connections);
// it makes no request, so a server that does not answer cannot hold it.
bool pipeHasListener(const std::string &pipeName);

class PipeClient {
 public:
  PipeClient() = default;
  ~PipeClient() { close(); }
  PipeClient(const PipeClient &) = delete;
  PipeClient &operator=(const PipeClient &) = delete;

  // Connects to the pipe, closing any earlier connection first. While every
  // instance is busy it waits up to waitMs (then ETIMEDOUT); with no server
  // listening it fails at once (ENOENT or ECONNREFUSED).
  bool open(const std::string &pipeName, int waitMs, int *err);
  // Sends n bytes as one message.
  bool writeMessage(const void *buf, std::size_t n, int *err);
  // Hands out up to n bytes of the server's messages, which arrive as one
  // byte stream. Returns the count, 0 when the server has closed, -1 on error.
  long read(void *buf, std::size_t n, int *err);
  void close();
  bool isOpen() const { return m_fd >= 0; }
  // The process id of the server on the other end; 0 when not connected.
  long serverProcessId() const;
  // Limits how long one read waits for the server (then -1 with EAGAIN);
  // 0 waits without a limit.
  bool setReadTimeout(int ms, int *err);

 private:
  bool connectOnce(const std::string &path, int *err);

  int m_fd = -1;
  std::vector<unsigned char> m_buffer;  // the current message
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
};

}  // namespace kav::pipe
