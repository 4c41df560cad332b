#include "connection.h"

#include "request_handler.h"
#include "trace.h"
#include "wire_records.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace kav::server {

namespace {

// Returns the errno of the read that ended the connection.
int answerRequests(pipe::PipeConnection &conn, std::vector<unsigned char> &buffer,
                   const pipe::SocketFile &socket) {
  for (;;) {
    std::memset(buffer.data(), 0, buffer.size());  // short requests read as zero-padded
    int err = 0;
    long got = conn.readMessage(buffer.data(), buffer.size(), &err);
    if (got <= 0) return got == 0 ? EPIPE : err;
    handleRequest(conn, buffer.data(), socket);
  }
}

}  // namespace

void serveConnection(pipe::PipeConnection conn, const pipe::SocketFile &socket) {
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(kMaxRequestSize);
  } catch (const std::bad_alloc &) {
    trace("q5\n");
    return;
  }
  int err = EIO;
  try {
    err = answerRequests(conn, buffer, socket);
  } catch (const std::exception &) {
    // Out of memory while answering: the connection ends like a failed read.
  }
  trace(err == EPIPE || err == ECONNRESET ? "q8\n" : "q9\n");
  conn.flush();
  conn.disconnect();
  conn.close();
}

}  // namespace kav::server
