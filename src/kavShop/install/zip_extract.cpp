#include "zip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "kav_globals.h"
#include "shop_page_link.h"
#include "unpack_staging.h"
#include "zip_directory.h"

namespace {

constexpr size_t kCopyBufferBytes = 64 * 1024;
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixSymlink = 0120000;
constexpr zip_uint32_t kUnixDirectory = 0040000;
constexpr zip_uint32_t kDosDirectory = 0x10;
constexpr int kDefaultDirectoryMode = 0755;
constexpr mode_t kChartFileMode = 0644;

struct ZipDiscard {
  void operator()(zip_t *zip) const { zip_discard(zip); }
};
struct EntryClose {
  void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;
using ZipEntryFile = std::unique_ptr<zip_file_t, EntryClose>;

// Names come from the archive: they are arguments, never part of the format.
void logUnzipError(const char *what, const wxString &name) { wxLogError("%s '%s'.", what, name); }

// The archive as two readers see it over the same open file: its layout read
// byte by byte, and libzip, which also holds every local header against its
// central entry. Both must agree on every entry's name.
ZipArchive openArchive(int fd, std::vector<std::string> &names, ZipLayout &layout) {
  int error = 0;
  layout = readZipDirectoryNames(fd, names);
  if (layout != ZipLayout::Sound) {
    close(fd);
    return nullptr;
  }
  ZipArchive zip(zip_fdopen(fd, ZIP_CHECKCONS, &error));  // takes fd when it succeeds
  if (!zip) {
    close(fd);
    return nullptr;
  }
  if (zip_get_num_entries(zip.get(), 0) != static_cast<zip_int64_t>(names.size())) return nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    const char *name = zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW);
    if (!name || names[i] != name) return nullptr;
  }
  return zip;
}

void showUnzipProgress(const wxString &fileName) {
  if (!g_shopPanel) return;
  g_shopPanel->setStatusText(kavTr("Unzipping chart files...") + fileName);
  if (wxTheApp) wxTheApp->Yield(true);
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

class Unpacker {
 public:
  Unpacker(zip_t *zip, UnpackStaging &staging) : m_zip(zip), m_staging(staging) {}
  bool entry(zip_uint64_t index, const std::string &rawName);
  bool wroteFile() const { return m_wroteFile; }
  // How the last failed entry failed.
  UnzipOutcome failure() const { return m_failure; }

 private:
  bool file(zip_uint64_t index, const EntryInfo &info);
  bool copy(zip_file_t *entry, const EntryInfo &info, zip_uint64_t declared);
  bool refuse(const char *what, const wxString &name) {
    logUnzipError(what, name);
    m_failure = UnzipOutcome::Refused;
    return false;
  }

  zip_t *m_zip;
  UnpackStaging &m_staging;
  bool m_wroteFile = false;
  UnzipOutcome m_failure = UnzipOutcome::Failed;
};

bool Unpacker::entry(zip_uint64_t index, const std::string &rawName) {
  EntryInfo info;
  if (!readEntryInfo(m_zip, index, rawName, info)) {
    logUnzipError("Can not open zip entry", wxString::From8BitData(rawName.c_str()));
    return false;
  }
  if (!isSafeEntry(rawName, info)) {
    const wxString shown = info.name.empty() ? wxString::From8BitData(rawName.c_str()) : info.name;
    logUnzipError("Can not create file", m_staging.targetPath(shown));
    return false;
  }
  if (!info.directory) return file(index, info);
  if (m_staging.addDirectory(info.relPath, info.directoryMode)) return true;
  logUnzipError("Can not create directory", m_staging.targetPath(info.relPath));
  return false;
}

// The entry's size as its central header declares it.
bool declaredSize(zip_t *zip, zip_uint64_t index, zip_uint64_t &size) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return false;
  size = stat.size;
  return true;
}

bool Unpacker::file(zip_uint64_t index, const EntryInfo &info) {
  // "X.BAP" and "./X.BAP" would install whichever came second.
  if (!m_staging.claimFile(info.relPath))
    return refuse("Can not create file twice", m_staging.targetPath(info.relPath));
  ZipEntryFile entry(zip_fopen_index(m_zip, index, 0));
  zip_uint64_t declared = 0;
  if (!entry || !declaredSize(m_zip, index, declared)) {
    logUnzipError("Can not open zip entry", info.name);
    return false;
  }
  wxString failedFolder;
  if (!m_staging.prepareFileFolder(info.relPath, failedFolder)) {
    logUnzipError("Can not create directory", failedFolder);
    return false;
  }
  if (!copy(entry.get(), info, declared)) return false;
  m_staging.addFile(info.relPath);
  m_wroteFile = true;
  return true;
}

bool writeAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

struct FdClose {
  int fd;
  ~FdClose() {
    if (fd >= 0) close(fd);
  }
};

// Streams the entry's data into its staged file, created afresh inside the
// private staging folder; libzip checks the data against the entry's size
// and checksum as it reads the last of it, and no more than the declared
// size is ever written.
bool Unpacker::copy(zip_file_t *entry, const EntryInfo &info, zip_uint64_t declared) {
  const wxString target = m_staging.targetPath(info.relPath);
  FdClose out{open(m_staging.stagedPath(info.relPath).fn_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kChartFileMode)};
  showUnzipProgress(wxFileName(target).GetFullName());
  if (out.fd < 0 || fchmod(out.fd, kChartFileMode) != 0) {
    logUnzipError("Can not create file", target);
    return false;
  }
  std::vector<char> buffer(kCopyBufferBytes);
  zip_uint64_t written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
    if (got < 0) {
      logUnzipError("Can not read zip entry", info.name);
      return false;
    }
    if (got == 0) break;
    written += static_cast<zip_uint64_t>(got);
    if (written > declared) return refuse("Can not read zip entry", info.name);
    // The copy stops at the first failing write (a full disk).
    if (!writeAll(out.fd, buffer.data(), static_cast<size_t>(got))) {
      logUnzipError("Can not write file", target);
      return false;
    }
  }
  const int fd = out.fd;
  out.fd = -1;
  if (close(fd) == 0) return true;
  logUnzipError("Can not write file", target);
  return false;
}

// What the entries declare they unpack to, in the disk's blocks.
struct UnpackedSize {
  unsigned long long bytes = 0;
  unsigned long long blocks = 0;
};

bool declaredTotal(zip_t *zip, size_t entries, unsigned long long blockSize, UnpackedSize &total) {
  for (size_t i = 0; i < entries; ++i) {
    zip_uint64_t size = 0;
    if (!declaredSize(zip, i, size)) return false;
    total.bytes += size;
    total.blocks += (size + blockSize - 1) / blockSize;
  }
  return true;
}

// A vendor's archive may not fill the user's disk: bounded as a whole, in
// its ratio to the archive, and by the space the target's disk has free.
bool withinBounds(zip_t *zip, size_t entries, const wxString &archivePath,
                  unsigned long long archiveBytes, const UnpackStaging &staging) {
  struct statvfs disk;
  if (statvfs(staging.stagedPath(wxEmptyString).fn_str(), &disk) != 0) disk = {};
  const unsigned long long blockSize = disk.f_frsize > 0 ? disk.f_frsize : 1;
  UnpackedSize total;
  if (!declaredTotal(zip, entries, blockSize, total)) {
    logUnzipError("Can not read file", archivePath);
    return false;
  }
  if (total.bytes > kMaxUnpackedBytes ||
      (total.bytes > kRatioFreeBytes && total.bytes / kMaxUnpackRatio > archiveBytes)) {
    wxLogError("Can not unpack file '%s': it would unpack to %llu bytes.", archivePath,
               total.bytes);
    return false;
  }
  const unsigned long long freeBytes = disk.f_bavail * blockSize;
  const unsigned long long neededBytes = total.blocks * blockSize;
  if (neededBytes > freeBytes) {
    wxLogError("Can not unpack file '%s': it needs %llu bytes, the disk of '%s' has %llu free.",
               archivePath, neededBytes, staging.targetPath(wxEmptyString), freeBytes);
    return false;
  }
  return true;
}

}  // namespace

UnzipOutcome unzipArchive(const wxString &archivePath, const wxString &targetDir) {
  const int fd = open(archivePath.fn_str(), O_RDONLY | O_CLOEXEC);
  struct stat archive;
  if (fd < 0 || fstat(fd, &archive) != 0) {
    if (fd >= 0) close(fd);
    logUnzipError("Can not open file", archivePath);
    return UnzipOutcome::Failed;
  }
  std::vector<std::string> names;
  ZipLayout layout;
  ZipArchive zip = openArchive(fd, names, layout);
  if (layout == ZipLayout::Zip64) {
    wxLogError(
        "Can not read file '%s': the 64-bit zip format (more than 65,535 entries or over "
        "4 GiB) is not supported.",
        archivePath);
    return UnzipOutcome::Refused;
  }
  if (!zip) {
    logUnzipError("Can not read file", archivePath);
    return UnzipOutcome::Failed;
  }
  UnpackStaging staging(targetDir);
  if (!staging.ok()) {
    logUnzipError("Can not create directory", targetDir);
    return UnzipOutcome::Failed;
  }
  if (!withinBounds(zip.get(), names.size(), archivePath,
                    static_cast<unsigned long long>(archive.st_size), staging))
    return UnzipOutcome::Refused;
  Unpacker unpacker(zip.get(), staging);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!unpacker.entry(i, names[i])) return unpacker.failure();
  }
  return unpacker.wroteFile() && staging.install() ? UnzipOutcome::Installed : UnzipOutcome::Failed;
}

bool ExtractZipFiles(const wxString &archivePath, const wxString &targetDir) {
  return unzipArchive(archivePath, targetDir) == UnzipOutcome::Installed;
}
