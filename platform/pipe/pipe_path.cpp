#include "pipe_path.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kav::pipe {

namespace {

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

bool isPrivateDirectory(const struct stat &st) {
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

bool isValidPipeName(const std::string &name) {
  if (name.empty() || name.size() > kMaxPipeNameLength) return false;
  if (name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool socketDirectory(bool create, std::string *dir, int *err) {
  *dir = socketDirectoryName();
  if (dir->empty()) {
    *err = ENOENT;
    return false;
  }
  if (create && mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) {
    *err = errno;
    return false;
  }
  struct stat st;
  if (lstat(dir->c_str(), &st) != 0) {
    *err = errno;
    return false;
  }
  if (!isPrivateDirectory(st)) {
    *err = EPERM;
    return false;
  }
  return true;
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
  if (full.size() >= sizeof(sockaddr_un::sun_path)) {
    *err = "socket path too long: " + full;
    return false;
  }
  *path = full;
  return true;
}

}  // namespace kav::pipe
