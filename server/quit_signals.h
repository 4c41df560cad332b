// A server ended by SIGTERM or SIGINT (a user's kill, Ctrl+C on its
// terminal) removes its socket file first, so that no stale file is left
// behind for a pipe nobody serves.
#pragma once

#include "pipe_server.h"

namespace kav::server {

// From now on SIGTERM and SIGINT remove the socket file, when it is still
// this server's, and then end the process as the signal would. False when
// the path is too long to keep or a handler cannot be set.
bool removeSocketOnQuitSignals(const pipe::SocketFile &socket);

}  // namespace kav::server
