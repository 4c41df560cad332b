#include "pipe_path.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kav::pipe {

namespace {

std::string socketDirectoryName() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/kav";
  return "/tmp/kav-" + std::to_string(geteuid());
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
  std::string full = socketDirectoryName() + "/" + name;
  if (full.size() >= sizeof(sockaddr_un::sun_path)) {
    *err = "socket path too long: " + full;
    return false;
  }
  *path = full;
  return true;
}

}  // namespace kav::pipe
