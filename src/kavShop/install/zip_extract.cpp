#include "zip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "entry_writer.h"
#include "unpack_staging.h"
#include "zip_directory.h"
#include "zip_fd_source.h"

namespace {

constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixSymlink = 0120000;
constexpr zip_uint32_t kUnixDirectory = 0040000;
constexpr zip_uint32_t kDosDirectory = 0x10;
constexpr int kDefaultDirectoryMode = 0755;
// How often the caller hears of a file while its data is written.
constexpr std::chrono::milliseconds kProgressSlice{20};

struct FdClose {
  int fd;
  ~FdClose() {
    if (fd >= 0) close(fd);
  }
};

// Names come from the archive: they are arguments, never part of the format.
void logUnzipError(const char *what, const wxString &name) { wxLogError("%s '%s'.", what, name); }

// The archive as two readers see it over the same open file: its layout read
// byte by byte, and libzip, which also holds every local header against its
// central entry. Both must agree on every entry's name.
ZipHandle openArchive(int fd, std::vector<std::string> &names) {
  if (!readZipDirectoryNames(fd, names)) return nullptr;
  ZipHandle zip = openZipOnDescriptor(fd, ZIP_CHECKCONS);
  if (!zip) return nullptr;
  if (zip_get_num_entries(zip.get(), 0) != static_cast<zip_int64_t>(names.size())) return nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    const char *name = zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW);
    if (!name || names[i] != name) return nullptr;
  }
  return zip;
}

// What an entry is, from its central header as libzip holds it.
struct EntryInfo {
  wxString name;  // in the local 8-bit encoding
  wxString relPath;
  bool directory = false;
  bool symlink = false;
  int directoryMode = kDefaultDirectoryMode;
};

bool readEntryInfo(zip_t *zip, zip_uint64_t index, const std::string &rawName, EntryInfo &info) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
  const zip_uint32_t unixMode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
  info.name = wxString(rawName.c_str(), wxConvLocal);
  info.relPath = normalizedEntryPath(info.name);
  info.symlink = (unixMode & kUnixTypeMask) == kUnixSymlink;
  info.directory = (!rawName.empty() && rawName.back() == '/') ||
                   (attributes & kDosDirectory) != 0 ||
                   (unixMode & kUnixTypeMask) == kUnixDirectory;
  if (system == ZIP_OPSYS_UNIX) info.directoryMode = static_cast<int>(unixMode & 0777) | 0700;
  return true;
}

// An entry that would land outside the target: absolute, "..", a link, or a
// name the local encoding cannot hold.
bool isSafeEntry(const std::string &rawName, const EntryInfo &info) {
  return isContainedEntryName(rawName) && !info.name.empty() &&
         isContainedEntryName(info.name.utf8_string()) && !info.symlink &&
         (info.directory || !info.relPath.empty());
}

// The entry's size as its central header declares it.
bool declaredSize(zip_t *zip, zip_uint64_t index, zip_uint64_t &size) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return false;
  size = stat.size;
  return true;
}

// Checks every entry in order, as far as the first that fails, and stages
// the folders; then has the files written, several at a time. The first
// failure in entry order is the one reported, as if they had been unpacked
// one by one.
class Unpacker {
 public:
  Unpacker(zip_t *zip, UnpackStaging &staging, long threads, const UnpackRequest &request)
      : m_zip(zip), m_staging(staging), m_threads(threads), m_request(request) {}
  // False when the entry failed its check; the scan stops there.
  bool entry(zip_uint64_t index, const std::string &rawName);
  // Writes the files checked so far; then reports the check that failed.
  UnzipOutcome finish(int archiveFd);
  bool wroteFile() const { return m_wroteFile; }

 private:
  bool file(zip_uint64_t index, const EntryInfo &info);
  bool fail(const char *what, const wxString &name) {
    m_checkFailure = wxString::Format("%s '%s'.", what, name);
    return false;
  }
  UnzipOutcome writeFiles(int archiveFd);
  UnzipOutcome reportWriteFailure(FileJob::Result result, const FileJob &job,
                                  const EntryInfo &info) const;

  zip_t *m_zip;
  UnpackStaging &m_staging;
  const long m_threads;
  const UnpackRequest &m_request;
  std::vector<std::unique_ptr<FileJob>> m_jobs;
  std::vector<EntryInfo> m_jobInfos;
  wxString m_checkFailure;
  UnzipOutcome m_checkOutcome = UnzipOutcome::Failed;
  bool m_wroteFile = false;
};

bool Unpacker::entry(zip_uint64_t index, const std::string &rawName) {
  EntryInfo info;
  if (!readEntryInfo(m_zip, index, rawName, info))
    return fail("Can not open zip entry", wxString::From8BitData(rawName.c_str()));
  if (!isSafeEntry(rawName, info)) {
    const wxString shown = info.name.empty() ? wxString::From8BitData(rawName.c_str()) : info.name;
    // The archive's own names: no download of it can do better.
    m_checkOutcome = UnzipOutcome::Refused;
    return fail("Can not create file", m_staging.targetPath(shown));
  }
  if (!info.directory) return file(index, info);
  if (m_staging.addDirectory(info.relPath, info.directoryMode)) return true;
  return fail("Can not create directory", m_staging.targetPath(info.relPath));
}

bool Unpacker::file(zip_uint64_t index, const EntryInfo &info) {
  // "X.BAP" and "./X.BAP" would install whichever came second.
  if (!m_staging.claimFile(info.relPath)) {
    m_checkFailure = wxString::Format("Can not create file '%s': the archive names it twice.",
                                      m_staging.targetPath(info.relPath));
    m_checkOutcome = UnzipOutcome::Refused;
    return false;
  }
  auto job = std::make_unique<FileJob>();
  job->index = index;
  if (!declaredSize(m_zip, index, job->declared)) return fail("Can not open zip entry", info.name);
  wxString failedFolder;
  if (!m_staging.prepareFileFolder(info.relPath, failedFolder))
    return fail("Can not create directory", failedFolder);
  job->stagedPath = std::string(m_staging.stagedPath(info.relPath).fn_str());
  m_jobs.push_back(std::move(job));
  m_jobInfos.push_back(info);
  return true;
}

UnzipOutcome Unpacker::reportWriteFailure(FileJob::Result result, const FileJob &job,
                                          const EntryInfo &info) const {
  const wxString target = m_staging.targetPath(info.relPath);
  switch (result) {
    case FileJob::CannotOpen:
      logUnzipError("Can not open zip entry", info.name);
      break;
    case FileJob::CannotCreate:
      logUnzipError("Can not create file", target);
      break;
    case FileJob::TooLong:
      wxLogError("Can not read zip entry '%s': it holds more than the %llu bytes it declares.",
                 info.name, static_cast<unsigned long long>(job.declared));
      return UnzipOutcome::Refused;
    case FileJob::CannotWrite:
      logUnzipError("Can not write file", target);
      break;
    default:
      logUnzipError("Can not read zip entry", info.name);
      break;
  }
  return UnzipOutcome::Failed;
}

// The caller hears of each file in entry order, as its data is written, and
// is asked before each whether to go on. While a large file is written the
// caller hears of it again every slice, so that its page stays alive and a
// stop asked meanwhile is taken at the next boundary.
UnzipOutcome Unpacker::writeFiles(int archiveFd) {
  if (m_jobs.empty()) return UnzipOutcome::Installed;
  const unsigned threads =
      static_cast<unsigned>(std::clamp<size_t>(static_cast<size_t>(m_threads), 1, m_jobs.size()));
  EntryWriter writer(archiveFd, m_jobs, threads);
  for (size_t i = 0; i < m_jobs.size(); ++i) {
    if (m_request.cancelled && m_request.cancelled()) {
      writer.stop();
      return UnzipOutcome::Cancelled;
    }
    const wxString shown = wxFileName(m_staging.targetPath(m_jobInfos[i].relPath)).GetFullName();
    FileJob::Result result = FileJob::Pending;
    while (result == FileJob::Pending) {
      if (m_request.fileStarted) m_request.fileStarted(shown, i, m_jobs.size());
      result = writer.wait(i, kProgressSlice);
    }
    if (result != FileJob::Written) {
      writer.stop();
      return reportWriteFailure(result, *m_jobs[i], m_jobInfos[i]);
    }
    m_staging.addFile(m_jobInfos[i].relPath);
    m_wroteFile = true;
  }
  return UnzipOutcome::Installed;
}

UnzipOutcome Unpacker::finish(int archiveFd) {
  const UnzipOutcome written = writeFiles(archiveFd);
  if (written != UnzipOutcome::Installed || m_checkFailure.empty()) return written;
  wxLogError("%s", m_checkFailure);
  return m_checkOutcome;
}

// What the entries declare they unpack to, in the disk's blocks. Sizes come
// from the archive, up to 64 bits each: every sum and product is checked,
// so that no lie can wrap a total below the bounds.
struct UnpackedSize {
  unsigned long long bytes = 0;
  unsigned long long blocks = 0;
};

enum class Declared { Counted, Unreadable, Overflowing };

Declared declaredTotal(zip_t *zip, size_t entries, unsigned long long blockSize,
                       UnpackedSize &total) {
  for (size_t i = 0; i < entries; ++i) {
    zip_uint64_t size = 0;
    if (!declaredSize(zip, i, size)) return Declared::Unreadable;
    const unsigned long long blocks = size / blockSize + (size % blockSize != 0);
    if (__builtin_add_overflow(total.bytes, size, &total.bytes) ||
        __builtin_add_overflow(total.blocks, blocks, &total.blocks))
      return Declared::Overflowing;
  }
  return Declared::Counted;
}

// A product past 64 bits is as much as the disk can never have.
unsigned long long bytesOf(unsigned long long blocks, unsigned long long blockSize) {
  unsigned long long bytes = 0;
  return __builtin_mul_overflow(blocks, blockSize, &bytes) ? ULLONG_MAX : bytes;
}

// A vendor's archive may not fill the user's disk: bounded as a whole, in
// its ratio to the archive, and by the space the target's disk has free.
bool withinBounds(zip_t *zip, size_t entries, const wxString &archivePath,
                  unsigned long long archiveBytes, const UnpackStaging &staging,
                  const UnpackRequest &request) {
  struct statvfs disk;
  if (statvfs(staging.stagedPath(wxEmptyString).fn_str(), &disk) != 0) disk = {};
  const unsigned long long blockSize = disk.f_frsize > 0 ? disk.f_frsize : 1;
  UnpackedSize total;
  const Declared declared = declaredTotal(zip, entries, blockSize, total);
  if (declared == Declared::Unreadable) {
    logUnzipError("Can not read file", archivePath);
    return false;
  }
  if (declared == Declared::Overflowing) {
    wxLogError("Can not unpack file '%s': the sizes its entries declare add up past 64 bits.",
               archivePath);
    return false;
  }
  if (total.bytes > kMaxUnpackedBytes ||
      (total.bytes > kRatioFreeBytes && total.bytes / kMaxUnpackRatio > archiveBytes)) {
    wxLogError("Can not unpack file '%s': it would unpack to %llu bytes.", archivePath,
               total.bytes);
    return false;
  }
  if (total.bytes > request.maxBytes) {
    wxLogError("Can not unpack file '%s': it would unpack to %llu bytes, the chart set may take "
               "%llu more.",
               archivePath, total.bytes, request.maxBytes);
    return false;
  }
  const unsigned long long freeBytes = bytesOf(disk.f_bavail, blockSize);
  const unsigned long long neededBytes = bytesOf(total.blocks, blockSize);
  if (neededBytes > freeBytes) {
    wxLogError("Can not unpack file '%s': it needs %llu bytes, the disk of '%s' has %llu free.",
               archivePath, neededBytes, staging.targetPath(wxEmptyString), freeBytes);
    return false;
  }
  if (freeBytes - neededBytes < request.reserveBytes) {
    wxLogError("Can not unpack file '%s': it needs %llu bytes, and the disk of '%s' keeps %llu of "
               "its %llu free.",
               archivePath, neededBytes, staging.targetPath(wxEmptyString), request.reserveBytes,
               freeBytes);
    return false;
  }
  return true;
}

}  // namespace

UnzipOutcome unzipArchive(const wxString &archivePath, const wxString &targetDir, long threads) {
  return unzipArchive(archivePath, targetDir, threads, UnpackRequest());
}

UnzipOutcome unzipArchive(const wxString &archivePath, const wxString &targetDir, long threads,
                          const UnpackRequest &request) {
  // Every reader, the unpacking threads too, reads this one open file.
  const int fd = open(archivePath.fn_str(), O_RDONLY | O_CLOEXEC);
  const FdClose closer{fd};
  struct stat archive;
  if (fd < 0 || fstat(fd, &archive) != 0) {
    logUnzipError("Can not open file", archivePath);
    return UnzipOutcome::Failed;
  }
  std::vector<std::string> names;
  ZipHandle zip = openArchive(fd, names);
  if (!zip) {
    logUnzipError("Can not read file", archivePath);
    return UnzipOutcome::Failed;
  }
  UnpackStaging staging(targetDir);
  if (staging.targetRefused()) return UnzipOutcome::Refused;
  if (!staging.ok()) {
    logUnzipError("Can not create directory", targetDir);
    return UnzipOutcome::Failed;
  }
  if (!withinBounds(zip.get(), names.size(), archivePath,
                    static_cast<unsigned long long>(archive.st_size), staging, request))
    return UnzipOutcome::Refused;
  Unpacker unpacker(zip.get(), staging, threads, request);
  for (size_t i = 0; i < names.size() && unpacker.entry(i, names[i]); ++i) {
  }
  const UnzipOutcome outcome = unpacker.finish(fd);
  if (outcome != UnzipOutcome::Installed) return outcome;
  // The last boundary: once renamed into place the files are installed.
  if (request.cancelled && request.cancelled()) return UnzipOutcome::Cancelled;
  return unpacker.wroteFile() && staging.install(request.placed) ? UnzipOutcome::Installed
                                                                 : UnzipOutcome::Failed;
}

bool ExtractZipFiles(const wxString &archivePath, const wxString &targetDir) {
  return unzipArchive(archivePath, targetDir) == UnzipOutcome::Installed;
}
