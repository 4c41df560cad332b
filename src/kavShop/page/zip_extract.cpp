#include "zip_extract.h"

#include <memory>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "kav_globals.h"
#include "shop_page_link.h"

namespace {

constexpr wxUint32 kUnixTypeMask = 0170000;
constexpr wxUint32 kUnixSymlink = 0120000;

bool isSymlinkEntry(const wxZipEntry &entry) {
  const wxUint32 unixMode = entry.GetExternalAttributes() >> 16;
  return entry.IsMadeByUnix() && (unixMode & kUnixTypeMask) == kUnixSymlink;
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
  const wxString path = targetDir + wxFileName::GetPathSeparator() + entry.GetName();
  if (!isContainedEntryName(entry.GetInternalName()) || isSymlinkEntry(entry)) {
    wxLogError("Can not create file '" + path + "'.");
    return false;
  }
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

bool isContainedEntryName(const wxString &internalName) {
  if (internalName.empty() || internalName[0] == '/' || internalName[0] == '\\') return false;
  if (internalName.length() > 1 && internalName[1] == ':') return false;
  wxStringTokenizer parts(internalName, "/\\", wxTOKEN_RET_EMPTY_ALL);
  while (parts.HasMoreTokens()) {
    if (parts.GetNextToken() == "..") return false;
  }
  return true;
}

bool ExtractZipFiles(const wxString &archivePath, const wxString &targetDir) {
  wxFFileInputStream file(archivePath, "rb");
  if (!file.IsOk()) {
    wxLogError("Can not open file '" + archivePath + "'.");
    return false;
  }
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
