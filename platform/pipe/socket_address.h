// Small socket helpers shared by both ends of the pipe (internal).
#pragma once

#include <sys/un.h>

#include <cstddef>
#include <string>

namespace kav::pipe {

// The address of a socket file; the path must fit (checked by pipeSocketPath).
sockaddr_un socketAddress(const std::string &path);
// True when a server accepts (or queues) connections on the socket file.
bool socketHasListener(const std::string &path);
// True when the peer of a connected socket runs under our own user id.
bool peerIsSameUser(int fd);
// The process id of the peer of a connected socket (for a client, the
// process that made the server's socket listen); 0 when unknown.
long peerProcessId(int fd);
// One message into buf; -1 on failure, EMSGSIZE when it did not fit.
long receiveMessage(int fd, void *buf, std::size_t capacity, int *err);

}  // namespace kav::pipe
