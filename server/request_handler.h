// Answers one request message on a connection.
#pragma once

#include "pipe_server.h"

#include <string>

namespace kav::server {

// Handles a request of at least kRequestSize bytes (zero-padded by the
// caller). A shutdown order ends the process after its answer; before that
// the socket file is removed, when it is still this server's.
void handleRequest(pipe::PipeConnection &conn, const unsigned char *request,
                   const pipe::SocketFile &socket);

// Writes n bytes in as many write calls as the pipe needs.
bool writeAll(pipe::PipeConnection &conn, const void *data, std::size_t n);

}  // namespace kav::server
