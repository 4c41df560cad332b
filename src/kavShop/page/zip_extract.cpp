#include "zip_extract.h"

#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "kav_globals.h"
#include "shop_page_link.h"
#include "zip_directory.h"

namespace {

wxString entryPath(const wxString &targetDir, const wxString &name) {
  return targetDir + wxFileName::GetPathSeparator() + name;
}

// Refuses the whole archive before anything is written when one entry would
// land outside the target directory or is a symbolic link.
bool checkEntries(const wxString &archivePath, const wxString &targetDir) {
  std::vector<ZipDirectoryEntry> entries;
  if (!readZipDirectory(archivePath, entries)) {
    wxLogError("Can not read file '" + archivePath + "'.");
    return false;
  }
  for (const ZipDirectoryEntry &entry : entries) {
    if (isContainedEntryName(entry.rawName) && !entry.symlink) continue;
    wxLogError("Can not create file '" + entryPath(targetDir, wxString(entry.rawName.c_str(), wxConvLocal)) + "'.");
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
      wxLogError("Can not create file '" + path + "'.");
      return false;
    }
    out.Write(zip);
    if (zip.GetLastError() != wxSTREAM_EOF) {
      wxLogError("Can not read zip entry '" + entry.GetName() + "'.");
      out.Close();
      wxRemoveFile(partPath);
      return false;
    }
    if (!out.Close()) {
      wxLogError("Can not write file '" + path + "'.");
      wxRemoveFile(partPath);
      return false;
    }
  }
  if (!wxRenameFile(partPath, path, true)) {
    wxLogError("Can not create file '" + path + "'.");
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
      wxLogError("Can not create directory '" + path + "'.");
      return false;
    }
    return true;
  }
  if (!zip.CanRead() && zip.GetLastError() != wxSTREAM_EOF) {
    wxLogError("Can not open zip entry '" + entry.GetName() + "'.");
    return false;
  }
  const wxString dir = wxFileName(path).GetPath();
  if (!wxFileName::DirExists(dir) && !wxFileName::Mkdir(dir, 0777)) {
    wxLogError("Can not create directory '" + dir + "'.");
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
    wxLogError("Can not open file '" + archivePath + "'.");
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
    wxLogError("Can not read file '" + archivePath + "'.");
    return false;
  }
  return wroteFile;
}
