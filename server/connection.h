// The work of one client connection's thread.
#pragma once

#include "pipe_server.h"

#include <string>

namespace kav::server {

// Answers requests one after the other until the client closes or a read
// fails, then flushes, disconnects and closes the connection.
void serveConnection(pipe::PipeConnection conn, const pipe::SocketFile &socket);

}  // namespace kav::server
