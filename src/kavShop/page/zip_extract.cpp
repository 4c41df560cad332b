#include "zip_extract.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <zip.h>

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
constexpr int kDefaultDirectoryMode = 0777;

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
ZipArchive openArchive(int fd, std::vector<std::string> &names) {
  int error = 0;
  if (!readZipDirectoryNames(fd, names)) {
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

 private:
  bool file(zip_uint64_t index, const EntryInfo &info);
  bool copy(zip_file_t *entry, const EntryInfo &info);

  zip_t *m_zip;
  UnpackStaging &m_staging;
  bool m_wroteFile = false;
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

bool Unpacker::file(zip_uint64_t index, const EntryInfo &info) {
  ZipEntryFile entry(zip_fopen_index(m_zip, index, 0));
  if (!entry) {
    logUnzipError("Can not open zip entry", info.name);
    return false;
  }
  wxString failedFolder;
  if (!m_staging.prepareFileFolder(info.relPath, failedFolder)) {
    logUnzipError("Can not create directory", failedFolder);
    return false;
  }
  if (!copy(entry.get(), info)) return false;
  m_staging.addFile(info.relPath);
  m_wroteFile = true;
  return true;
}

// Streams the entry's data into its staged file; libzip checks the data
// against the entry's size and checksum as it reads the last of it.
bool Unpacker::copy(zip_file_t *entry, const EntryInfo &info) {
  const wxString target = m_staging.targetPath(info.relPath);
  wxFFileOutputStream out(m_staging.stagedPath(info.relPath), "wb");
  showUnzipProgress(wxFileName(target).GetFullName());
  if (!out.IsOk()) {
    logUnzipError("Can not create file", target);
    return false;
  }
  std::vector<char> buffer(kCopyBufferBytes);
  for (;;) {
    const zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
    if (got < 0) {
      logUnzipError("Can not read zip entry", info.name);
      return false;
    }
    if (got == 0) break;
    // The copy stops at the first failing write (a full disk).
    if (out.Write(buffer.data(), static_cast<size_t>(got)).LastWrite() !=
        static_cast<size_t>(got)) {
      logUnzipError("Can not write file", target);
      return false;
    }
  }
  if (out.Close()) return true;
  logUnzipError("Can not write file", target);
  return false;
}

}  // namespace

bool ExtractZipFiles(const wxString &archivePath, const wxString &targetDir) {
  const int fd = open(archivePath.fn_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    logUnzipError("Can not open file", archivePath);
    return false;
  }
  std::vector<std::string> names;
  ZipArchive zip = openArchive(fd, names);
  if (!zip) {
    logUnzipError("Can not read file", archivePath);
    return false;
  }
  UnpackStaging staging(targetDir);
  if (!staging.ok()) {
    logUnzipError("Can not create directory", targetDir);
    return false;
  }
  Unpacker unpacker(zip.get(), staging);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!unpacker.entry(i, names[i])) return false;
  }
  return unpacker.wroteFile() && staging.install();
}
