#include "archive_download.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shop_paths.h"

namespace {

constexpr mode_t kArchiveMode = 0600;
constexpr char kArchiveExtension[] = ".BZB";

// The process id an archive's name carries before its extension
// ("SET1-A1.1234.BZB"); 0 for a name without one, as an earlier version
// wrote them ("A1.BZB").
long archiveOwner(const std::string &name) {
  const size_t extension = name.size() - (sizeof(kArchiveExtension) - 1);
  const size_t dot = name.rfind('.', extension - 1);
  if (dot == std::string::npos || dot + 1 == extension) return 0;
  const std::string digits = name.substr(dot + 1, extension - dot - 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtol(digits.c_str(), nullptr, 10);
}

bool isArchiveName(const std::string &name) {
  const size_t length = sizeof(kArchiveExtension) - 1;
  return name.size() > length && name.compare(name.size() - length, length, kArchiveExtension) == 0;
}

// The area is this user's alone (0700): an archive no running host owns is
// a leftover, whatever wrote it. Parts are PrivateFile's, swept by it.
void sweepLeftArchives(const wxString &dir) {
  sweepLeftParts(dir);
  DIR *folder = opendir(dir.fn_str());
  if (!folder) return;
  std::vector<std::string> left;
  while (const dirent *entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (isArchiveName(name) && name.find(".kav-part-") == std::string::npos &&
        !processRuns(archiveOwner(name)))
      left.push_back(name);
  }
  for (const std::string &name : left) unlinkat(dirfd(folder), name.c_str(), 0);
  closedir(folder);
}

}  // namespace

ArchiveDownload::ArchiveDownload(const wxString &setCode, const wxString &baseName)
    : m_setCode(setCode),
      m_baseName(baseName),
      m_path(shopTempDir() + setCode + "-" + baseName +
             wxString::Format(".%ld", static_cast<long>(getpid())) + kArchiveExtension),
      m_pathBytes(m_path.fn_str()) {}

ArchiveDownload::~ArchiveDownload() {
  m_kept.reset();
  unlink(m_pathBytes.c_str());
}

bool ArchiveDownload::prepare(std::unique_ptr<PrivateFile> &part, wxCurlDownloadThread &thread) {
  if (!ensureDirectory(shopTempDir(), TakenBack::Empty)) return false;
  sweepLeftArchives(shopTempDir());
  if (m_kept && m_kept->size() > 0) {
    part = std::move(m_kept);
    thread.SetResume(part->size(), m_validator);
  } else {
    m_kept.reset();
    part = std::make_unique<PrivateFile>(m_path, kArchiveMode);
    thread.SetResume(0, wxEmptyString);
  }
  PrivateFile *file = part.get();
  thread.SetBodyStart([file](long long offset) { return file->restartAt(offset); });
  thread.SetOutputStream(file);
  return file->IsOk();
}

bool ArchiveDownload::finish(std::unique_ptr<PrivateFile> &part,
                             const wxCurlEndPerformEvent &event) {
  std::unique_ptr<PrivateFile> file = std::move(part);
  if (!file) return false;
  if (event.IsSuccessful() && !event.IsAborted()) return file->commit();
  // Only the archive's own bytes may be resumed: the body of a 2xx reply,
  // cut short, from a server that takes ranges of this very version. A
  // partial reply of another version was refused before its first byte,
  // and the part still holds the old one.
  const long status = event.GetResponseCode();
  const bool resumable = !event.IsAborted() && !event.IsTooLarge() &&
                         (status == 200 || (status == 206 && event.GetValidator() == m_validator)) &&
                         event.AcceptsRanges() && !event.GetValidator().empty() && file->IsOk() &&
                         file->size() > 0;
  if (resumable) {
    m_kept = std::move(file);
    m_validator = event.GetValidator();
  }
  return false;
}
