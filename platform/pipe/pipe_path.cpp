/*
 * Maps pipe names to socket files and decides whether the directory that holds them is private
 * enough. directoryProblem finds the directory, makes it on request and checks its type, owner and
 * mode; socketDirectory reduces that to yes or no, and socketDirectoryProblem adds a trial bind.
 * pipeSocketPath only builds and checks text, so its success says nothing about the state of the
 * directory.
 */
#include "pipe_path.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "socket_address.h"

namespace kav::pipe {

namespace {

// An unset or empty HOME falls back to the password entry of the effective user; the result is
// empty when that gives nothing either.
std::string homeDirectory() {
  const char *home = std::getenv("HOME");
  if (home && *home) return home;
  passwd entry{}, *found = nullptr;
  std::vector<char> text(16384);
  if (getpwuid_r(geteuid(), &entry, text.data(), text.size(), &found) != 0 || !found) return {};
  return found->pw_dir ? found->pw_dir : "";
}

// Without a runtime folder the sockets live in the user's home: in a shared
// folder such as /tmp another user could create the folder first.
std::string socketDirectoryName() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/kav";
  const std::string home = homeDirectory();
  return home.empty() ? std::string() : home + "/.kav-run";
}

// The mask keeps the permission and special bits and drops the file type, so a directory's 040755
// prints as "0755".
std::string octalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

// Needs the result of lstat, since stat would follow a link and the first test could not see it.
std::string ownerProblem(const struct stat &st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid())
    return "it belongs to another user (user id " + std::to_string(st.st_uid) + ")";
  // Mode 0750 leaves 050 under the mask and is refused; 0700 leaves 0.
  if ((st.st_mode & 077) != 0)
    return "other users may use it (mode " + octalMode(st.st_mode) + ", 0700 is needed)";
  return {};
}

// Binds a socket under a name no server uses, and removes it again.
std::string bindProblem(const std::string &dir) {
  // The process id and a random number keep simultaneous probes from colliding.
  const std::string path = dir + "/.probe-" + std::to_string(getpid()) + "-" +
                           std::to_string(std::random_device()());
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return "its path is too long for a socket";
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("no socket can be made: ") + std::strerror(errno);
  sockaddr_un addr = socketAddress(path);
  const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  // Saved at once, because close may overwrite errno.
  const int why = errno;
  close(fd);
  if (!bound) return std::string("it cannot hold a socket: ") + std::strerror(why);
  unlink(path.c_str());
  return {};
}

// The socket folder's name, made when asked; why it cannot serve, with the
// matching errno, or "" where it can.
std::string directoryProblem(bool create, std::string *dir, int *err) {
  *dir = socketDirectoryName();
  if (dir->empty()) {
    *err = ENOENT;
    return "neither XDG_RUNTIME_DIR nor a home folder is known";
  }
  // A directory that already exists is no failure here; the checks below decide whether it will
  // do.
  if (create && mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) {
    *err = errno;
    return std::string("it cannot be made: ") + std::strerror(*err);
  }
  struct stat st;
  if (lstat(dir->c_str(), &st) != 0) {
    *err = errno;
    return std::string("it cannot be read: ") + std::strerror(*err);
  }
  const std::string owner = ownerProblem(st);
  // Each reason ownerProblem can give is reported under this one code; only the text tells them
  // apart.
  if (!owner.empty()) *err = EPERM;
  return owner;
}

}  // namespace

std::string socketDirectoryProblem(std::string *dir) {
  int err = 0;
  const std::string problem = directoryProblem(true, dir, &err);
  return problem.empty() ? bindProblem(*dir) : problem;
}

bool isValidPipeName(const std::string &name) {
  if (name.empty() || name.size() > kMaxPipeNameLength) return false;
  if (name == "." || name == "..") return false;
  // A slash would lead out of the socket directory, and a NUL would cut the path short in system
  // calls.
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool socketDirectory(bool create, std::string *dir, int *err) {
  return directoryProblem(create, dir, err).empty();
}

bool pipeSocketPath(const std::string &name, std::string *path, std::string *err) {
  if (!isValidPipeName(name)) {
    *err = "invalid pipe name \"" + name + "\"";
    return false;
  }
  const std::string dir = socketDirectoryName();
  if (dir.empty()) {
    *err = "no runtime or home folder for the pipe's socket";
    return false;
  }
  std::string full = dir + "/" + name;
  // The path needs room for its closing NUL: where sun_path has 108 bytes, as on Linux, 107
  // characters fit and 108 do not.
  if (full.size() >= sizeof(sockaddr_un::sun_path)) {
    *err = "socket path too long: " + full;
    return false;
  }
  *path = full;
  return true;
}

}  // namespace kav::pipe
