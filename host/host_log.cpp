#include "host_log.h"

#include <wx/filename.h>

namespace kavhost {

HostLog::HostLog(const wxString &dataDir) {
  wxFileName::Mkdir(dataDir, 0755, wxPATH_MKDIR_FULL);
  wxString path = dataDir + "/kavhost.log";
  m_file = fopen(path.fn_str(), "a");
  DisableTimestamp();
}

HostLog::~HostLog() {
  if (m_file) fclose(m_file);
}

void HostLog::DoLogTextAtLevel(wxLogLevel, const wxString &text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  fprintf(stderr, "%s\n", utf8.data());
  if (m_file) {
    fprintf(m_file, "%s\n", utf8.data());
    fflush(m_file);
  }
}

}  // namespace kavhost
