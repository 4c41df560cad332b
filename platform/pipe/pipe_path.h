// Pipe names and the socket files that stand for them.
#pragma once

#include <cstddef>
#include <string>

namespace kav::pipe {

constexpr std::size_t kMaxPipeNameLength = 90;

// A pipe name is 1..90 characters without '/' or NUL, and not "." or "..".
bool isValidPipeName(const std::string &name);

// The private socket directory: $XDG_RUNTIME_DIR/kav, else ~/.kav-run.
// With `create` it is made (mode 0700) when missing. It is refused (EPERM)
// when it is a symbolic link, not a directory, not owned by this user or
// open to group or others; ENOENT when missing and not created, or when
// neither a runtime folder nor a home folder is known.
bool socketDirectory(bool create, std::string *dir, int *err);

// What keeps a server from listening in the socket directory, in words: it
// is made when missing, its owner and mode are checked, and a socket is bound
// in it for a moment. Empty when a server can listen there; `dir` is the
// directory either way (empty when none is known).
std::string socketDirectoryProblem(std::string *dir);

// The socket file for a pipe name, without touching the file system.
// Fails on an invalid name or a path too long for a socket address.
bool pipeSocketPath(const std::string &name, std::string *path, std::string *err);

}  // namespace kav::pipe
