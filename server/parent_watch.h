// A server started with "-w FD" ends with the process that started it.
#pragma once

#include "pipe_server.h"

namespace kav::server {

// Starts a thread that waits on `fd`; at end-of-file (the starting process
// is gone, and with it the only write end) it removes the socket file, when
// still this server's, and ends the process with status 0. False when no
// thread can be started.
bool watchParent(int fd, const pipe::SocketFile &socket);

}  // namespace kav::server
