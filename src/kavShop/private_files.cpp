/*
 * Writes files through a temporary neighbour that takes the final name by a rename. The
 * PrivateFile constructor creates it, OnSysWrite fills it on behalf of wxOutputStream, and commit
 * closes and renames it; without a commit the destructor removes it. A non-negative m_fd means the
 * object still owns an open temporary file. The copy function reads its source into memory first,
 * so an unreadable source leaves the target untouched.
 */
#include "private_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace {

constexpr mode_t kChartFolderMode = 0755;

// "dir/A1.BZB" becomes "dir/A1-XXXXXX.BZB": the extension stays, so the file
// is still recognisable for what it is while it is written.
std::string partTemplate(const std::string &path, int &suffixLength) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" becomes "a.b/c-XXXXXX" with suffix
  // length 0, while "dir/A1.BZB" gives 4.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const size_t cut = hasExtension ? dot : path.size();
  suffixLength = static_cast<int>(path.size() - cut);
  return path.substr(0, cut) + "-XXXXXX" + path.substr(cut);
}

}  // namespace

PrivateFile::PrivateFile(const wxString &path, mode_t mode) : m_path(path) {
  int suffixLength = 0;
  m_part = partTemplate(std::string(path.fn_str()), suffixLength);
  // mkostemps creates with O_EXCL, which never follows a link, and mode 0600.
  m_fd = mkostemps(m_part.data(), suffixLength, O_CLOEXEC);
  // fchmod is not subject to the umask. When it fails, discard sets m_fd to -1, which the next
  // line turns into the stream error.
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
  // write may take just part of the data, so the loop goes on with the rest and repeats a call
  // that a signal interrupted.
  while (m_fd >= 0 && done < size) {
    const ssize_t wrote = write(m_fd, data + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  if (done < size) {
    m_failed = true;
    m_lasterror = wxSTREAM_WRITE_ERROR;
  }
  return done;
}

bool PrivateFile::commit() {
  if (m_fd < 0 || m_failed) return false;
  const bool closed = close(m_fd) == 0;
  // Cleared whatever close returned, so the destructor cannot close a descriptor number that has
  // since been reused.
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
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad() && writePrivateFile(path, bytes, mode);
}

bool makeChartFolder(const wxString &path) {
  const wxCharBuffer name = path.fn_str();
  struct stat info;
  // stat follows links, so a link to a folder is accepted, and an existing folder keeps its mode.
  if (stat(name, &info) == 0) return S_ISDIR(info.st_mode);
  return mkdir(name, kChartFolderMode) == 0 && chmod(name, kChartFolderMode) == 0;
}
