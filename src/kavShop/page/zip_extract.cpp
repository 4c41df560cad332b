#include "zip_extract.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>
#include <vector>

#include "kav_globals.h"
#include "shop_page_link.h"
#include "zip_directory.h"

namespace {

// Names come from the archive: they are arguments, never part of the format.
void logUnzipError(const char *what, const wxString &name) { wxLogError("%s '%s'.", what, name); }

wxString entryPath(const wxString &targetDir, const wxString &name) {
  return targetDir + wxFileName::GetPathSeparator() + name;
}

// Refuses the whole archive before anything is written when one entry would
// land outside the target directory or is a symbolic link.
bool checkEntries(const wxString &archivePath, const wxString &targetDir) {
  std::vector<ZipDirectoryEntry> entries;
  if (!readZipDirectory(archivePath, entries)) {
    logUnzipError("Can not read file", archivePath);
    return false;
  }
  for (const ZipDirectoryEntry &entry : entries) {
    if (isContainedEntryName(entry.rawName) && !entry.symlink) continue;
    const wxString name(entry.rawName.c_str(), wxConvLocal);
    logUnzipError("Can not create file", entryPath(targetDir, name));
    return false;
  }
  return true;
}

void showUnzipProgress(const wxString &fileName) {
  if (!g_shopPanel) return;
  g_shopPanel->setStatusText(kavTr("Unzipping chart files...") + fileName);
  if (wxTheApp) wxTheApp->Yield(true);
}

// Copies the entry's data into `path` through a temporary file beside it.
bool writeEntry(wxZipInputStream &zip, const wxZipEntry &entry, const wxString &path) {
  const wxString partPath = path + ".kavpart";
  {
    wxFFileOutputStream out(partPath, "wb");
    showUnzipProgress(wxFileName(path).GetFullName());
    if (!out.IsOk()) {
      logUnzipError("Can not create file", path);
      return false;
    }
    out.Write(zip);
    // The copy stops at the first failing write (a full disk) or read.
    const bool readAll = zip.GetLastError() == wxSTREAM_EOF;
    const bool writtenAll = out.IsOk() && out.Close();
    if (!writtenAll || !readAll) {
      if (!writtenAll) {
        logUnzipError("Can not write file", path);
      } else {
        logUnzipError("Can not read zip entry", entry.GetName());
      }
      wxRemoveFile(partPath);
      return false;
    }
  }
  if (!wxRenameFile(partPath, path, true)) {
    logUnzipError("Can not create file", path);
    wxRemoveFile(partPath);
    return false;
  }
  return true;
}

bool extractEntry(wxZipInputStream &zip, const wxZipEntry &entry, const wxString &targetDir,
                  bool &wroteFile) {
  const wxString path = entryPath(targetDir, entry.GetName());
  if (entry.IsDir()) {
    if (!wxFileName::Mkdir(path, entry.GetMode() | 0700, wxPATH_MKDIR_FULL)) {
      logUnzipError("Can not create directory", path);
      return false;
    }
    return true;
  }
  if (!zip.CanRead() && zip.GetLastError() != wxSTREAM_EOF) {
    logUnzipError("Can not open zip entry", entry.GetName());
    return false;
  }
  const wxString dir = wxFileName(path).GetPath();
  if (!wxFileName::DirExists(dir) && !wxFileName::Mkdir(dir, 0777)) {
    logUnzipError("Can not create directory", dir);
    return false;
  }
  if (!writeEntry(zip, entry, path)) return false;
  wroteFile = true;
  return true;
}

}  // namespace

bool ExtractZipFiles(const wxString &archivePath, const wxString &targetDir) {
  wxFFileInputStream file(archivePath, "rb");
  if (!file.IsOk()) {
    logUnzipError("Can not open file", archivePath);
    return false;
  }
  if (!checkEntries(archivePath, targetDir)) return false;
  wxZipInputStream zip(file, wxConvLocal);
  bool wroteFile = false;
  std::unique_ptr<wxZipEntry> entry;
  while (entry.reset(zip.GetNextEntry()), entry) {
    if (!extractEntry(zip, *entry, targetDir, wroteFile)) return false;
  }
  if (zip.GetLastError() == wxSTREAM_READ_ERROR) {
    logUnzipError("Can not read file", archivePath);
    return false;
  }
  return wroteFile;
}
