/*
 * Writes files through a randomly named part beside the target, renamed over it once complete, and
 * clears parts left by processes that have gone. In PrivateFile the constructor creates the part,
 * OnSysWrite() appends to it, restartAt() cuts it back, and commit() closes and renames it; a
 * negative m_fd means there is nothing left to discard. writePrivateFile() and copyPrivateFile()
 * wrap that cycle for whole contents. partTemplate() and partOwner() must agree on the form of the
 * name, since sweepLeftParts() reads the process id back from it.
 */
#include "private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr mode_t kChartFolderMode = 0755;
constexpr char kPartMarker[] = ".kav-part-";
constexpr char kRandomPart[] = "XXXXXX";

// "dir/A1.BZB" becomes "dir/A1.kav-part-<pid>-XXXXXX.BZB": the extension
// stays, so the file is still recognisable for what it is while it is
// written, and the process id tells a sweep whose it is.
std::string partTemplate(const std::string &path, int &suffixLength) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot counts only after the last slash, so "set.1/index" has no extension. For "dir/A1.BZB"
  // the cut is at 6 and the suffix length is 4, which mkostemps needs to find the random part.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const size_t cut = hasExtension ? dot : path.size();
  suffixLength = static_cast<int>(path.size() - cut);
  return path.substr(0, cut) + kPartMarker + std::to_string(getpid()) + "-" + kRandomPart +
         path.substr(cut);
}

// The process id of a part's name, or 0 when the name is not a part's.
long partOwner(const std::string &name) {
  const size_t marker = name.rfind(kPartMarker);
  if (marker == std::string::npos) return 0;
  const std::string rest = name.substr(marker + sizeof(kPartMarker) - 1);
  const size_t dash = rest.find('-');
  // The digits must run right up to the dash and at least six characters must follow it:
  // "123-abcdef.BZB" yields 123, while "12a-abcdef.BZB" and "123-abc" yield 0.
  if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789") != dash ||
      rest.size() < dash + 1 + sizeof(kRandomPart) - 1)
    return 0;
  return std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
}

// `name` as mkstemp would have made it from `pattern`: the same but for the
// random part, six letters or digits.
bool madeFrom(const std::string &name, const std::string &pattern) {
  // For "index-XXXXXX.xml", the name "index-a1B2c3.xml" matches; "index-a1B2c-.xml" does not,
  // because of the dash among the six.
  const size_t at = pattern.find(kRandomPart);
  if (at == std::string::npos || name.size() != pattern.size() ||
      name.compare(0, at, pattern, 0, at) != 0)
    return false;
  const size_t after = at + sizeof(kRandomPart) - 1;
  if (name.compare(after, std::string::npos, pattern, after, std::string::npos) != 0) return false;
  for (size_t i = at; i < after; ++i)
    if (!isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

bool processRuns(long pid) {
  // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
  // someone else. Zero and negative ids are ruled out first, as kill() would take them for process
  // groups.
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

void sweepLeftParts(const wxString &dir, const std::vector<std::string> &earlierParts) {
  DIR *folder = opendir(dir.fn_str());
  if (!folder) return;
  // Names are gathered first and removed after the loop, so the folder does not change while
  // readdir() walks it.
  std::vector<std::string> left;
  while (const dirent *entry = readdir(folder)) {
    const std::string name = entry->d_name;
    const long owner = partOwner(name);
    bool earlier = false;
    for (const std::string &pattern : earlierParts) earlier = earlier || madeFrom(name, pattern);
    if ((owner > 0 && !processRuns(owner)) || earlier) left.push_back(name);
  }
  // This descriptor belongs to the folder stream; closedir() closes it, so it must not be closed
  // separately.
  const int fd = dirfd(folder);
  // Files and links only, never followed; a folder of that name is not a part.
  for (const std::string &name : left) unlinkat(fd, name.c_str(), 0);
  closedir(folder);
}

PrivateFile::PrivateFile(const wxString &path, mode_t mode) : m_path(path) {
  int suffixLength = 0;
  m_part = partTemplate(std::string(path.fn_str()), suffixLength);
  // mkostemps creates with O_EXCL, which never follows a link, and mode 0600.
  m_fd = mkostemps(m_part.data(), suffixLength, O_CLOEXEC);
  // fchmod() ignores the umask, so the file gets exactly the mode asked for. When it fails,
  // discard() makes m_fd negative and the next line marks the stream as failed.
  if (m_fd >= 0 && fchmod(m_fd, mode) != 0) discard();
  if (m_fd < 0) m_lasterror = wxSTREAM_WRITE_ERROR;
}

PrivateFile::~PrivateFile() { discard(); }

void PrivateFile::discard() {
  if (m_fd < 0) return;
  close(m_fd);
  unlink(m_part.c_str());
  m_fd = -1;
}

size_t PrivateFile::OnSysWrite(const void *buffer, size_t size) {
  const char *data = static_cast<const char *>(buffer);
  size_t done = 0;
  // write() may take only some of the bytes, so the loop carries on from where it stopped and
  // retries after a signal. Bytes that got through before a failure still count in m_size.
  while (m_fd >= 0 && done < size) {
    const ssize_t wrote = write(m_fd, data + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  m_size += static_cast<long long>(done);
  if (done < size) {
    m_failed = true;
    m_lasterror = wxSTREAM_WRITE_ERROR;
  }
  return done;
}

bool PrivateFile::restartAt(long long offset) {
  // An offset beyond m_size is refused, as ftruncate() would fill the gap with zeros. Success also
  // clears an earlier write failure, so commit() can work again.
  if (m_fd < 0 || offset < 0 || offset > m_size || ftruncate(m_fd, offset) != 0 ||
      lseek(m_fd, offset, SEEK_SET) != offset) {
    m_failed = true;
    m_lasterror = wxSTREAM_WRITE_ERROR;
    return false;
  }
  m_size = offset;
  m_failed = false;
  m_lasterror = wxSTREAM_NO_ERROR;
  return true;
}

bool PrivateFile::commit() {
  if (m_fd < 0 || m_failed) return false;
  const bool closed = close(m_fd) == 0;
  // Cleared whether or not close() succeeded, so the destructor neither closes the descriptor
  // again nor unlinks the part's name.
  m_fd = -1;
  if (closed && rename(m_part.c_str(), m_path.fn_str()) == 0) return true;
  unlink(m_part.c_str());
  return false;
}

bool writePrivateFile(const wxString &path, const std::string &bytes, mode_t mode) {
  PrivateFile file(path, mode);
  return file.IsOk() && file.Write(bytes.data(), bytes.size()).LastWrite() == bytes.size() &&
         file.commit();
}

bool copyPrivateFile(const wxString &source, const wxString &path, mode_t mode) {
  std::ifstream in(std::string(source.fn_str()), std::ios::binary);
  if (!in) return false;
  // The source is read whole into memory before a part is created, so a read error leaves the
  // target as it was.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad() && writePrivateFile(path, bytes, mode);
}

bool makeChartFolder(const wxString &path) {
  wxString folder = path;
  // "SET1/" would name what a link SET1 points at.
  while (folder.length() > 1 && folder.EndsWith("/")) folder.RemoveLast();
  const wxCharBuffer name = folder.fn_str();
  struct stat info;
  // lstat() looks at a link itself, so even a link to a folder fails S_ISDIR.
  if (lstat(name, &info) == 0) return S_ISDIR(info.st_mode) && info.st_uid == geteuid();
  // The umask cuts mkdir()'s mode, for example from 0755 to 0700 under 077; chmod() restores it.
  return mkdir(name, kChartFolderMode) == 0 && chmod(name, kChartFolderMode) == 0;
}
