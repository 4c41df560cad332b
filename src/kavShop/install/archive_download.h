// The file of one archive's download in the plug-in's private temporary
// area. Its name carries the chart set and this process
// ("SET1-A1.<pid>.BZB"), so that neither another set with an archive of the
// same name nor another host on the same data folder can swap it; it is
// written as a fresh part, renamed to that name only when the transfer is
// whole. A transfer cut short keeps its part, and the next attempt asks
// only for the rest when the server offered byte ranges and names the
// archive by a validator (ETag or Last-Modified) that still holds; else it
// starts again. Archives and parts in the area that no running host owns
// (a host killed mid-download) are swept when a download begins.
#pragma once

#include <wx/string.h>

#include <memory>
#include <string>

#include "private_files.h"
#include "wx_curl_events.h"
#include "wx_curl_thread.h"

class ArchiveDownload {
 public:
  ArchiveDownload(const wxString &setCode, const wxString &baseName);
  // Removes the archive and any part kept for a resume.
  ~ArchiveDownload();
  ArchiveDownload(const ArchiveDownload &) = delete;
  ArchiveDownload &operator=(const ArchiveDownload &) = delete;

  bool isFor(const wxString &setCode, const wxString &baseName) const {
    return setCode == m_setCode && baseName == m_baseName;
  }
  // Where the whole archive is, once it is.
  const wxString &path() const { return m_path; }

  // Readies the transfer into `part` (the running download's output): a
  // range request for the rest of the part kept from the last attempt when
  // it may resume, else a fresh part. False when no part can be written.
  bool prepare(std::unique_ptr<PrivateFile> &part, wxCurlDownloadThread &thread);
  // The transfer into `part` ended; `part` is released either way. True
  // when the archive arrived whole and is at path(). Otherwise what arrived
  // is kept for a resume when the reply allows one and the transfer was not
  // aborted, else dropped.
  bool finish(std::unique_ptr<PrivateFile> &part, const wxCurlEndPerformEvent &event);

 private:
  wxString m_setCode, m_baseName, m_path;
  // The path's bytes: the destructor may run when the toolkit has gone.
  std::string m_pathBytes;
  std::unique_ptr<PrivateFile> m_kept;
  wxString m_validator;
};
