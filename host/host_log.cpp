#include "host_log.h"

#include <wx/filename.h>

namespace kavhost {

namespace {

constexpr size_t kRecentRecords = 64;

}  // namespace

wxString hostLogPath(const wxString &dataDir) { return dataDir + "/kavhost.log"; }

wxString lastLogRecordEndingWith(const wxString &text) {
  return lastLogRecordEndingWith(text, wxString());
}

wxString lastLogRecordEndingWith(const wxString &text, const wxString &containing) {
  auto *log = dynamic_cast<HostLog *>(wxLog::GetActiveTarget());
  if (!log || text.empty()) return wxString();
  std::lock_guard<std::mutex> lock(log->m_recentLock);
  for (auto it = log->m_recent.rbegin(); it != log->m_recent.rend(); ++it) {
    wxString rest;
    if (!it->EndsWith(text, &rest) || !rest.Contains(containing)) continue;
    rest.Trim(true);
    if (rest.EndsWith(":")) rest.RemoveLast();
    return rest.Trim(false);
  }
  return wxString();
}

HostLog::HostLog(const wxString &dataDir, bool verbose) : m_verbose(verbose) {
  wxFileName::Mkdir(dataDir, 0755, wxPATH_MKDIR_FULL);
  m_file = fopen(hostLogPath(dataDir).fn_str(), "a");
  DisableTimestamp();
}

HostLog::~HostLog() {
  if (m_file) fclose(m_file);
}

void HostLog::DoLogTextAtLevel(wxLogLevel level, const wxString &text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  if (m_verbose || level <= wxLOG_Warning) fprintf(stderr, "%s\n", utf8.data());
  {
    std::lock_guard<std::mutex> lock(m_recentLock);
    m_recent.push_back(text);
    if (m_recent.size() > kRecentRecords) m_recent.pop_front();
  }
  if (m_file) {
    fprintf(m_file, "%s\n", utf8.data());
    fflush(m_file);
  }
}

}  // namespace kavhost
