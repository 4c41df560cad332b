/*
 * Sends each toolkit log record to the log file, keeps the latest 64 in memory, and echoes the
 * serious ones to standard error. The lookup searches that memory, not the file, and finds nothing
 * unless a HostLog is the active target.
 */
#include "host_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

namespace kavhost {

namespace {

constexpr size_t kRecentRecords = 64;
constexpr mode_t kLogMode = 0600;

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
    // EndsWith leaves the part before `text` in rest, so `containing` must occur there; an empty
    // one matches every record.
    if (!it->EndsWith(text, &rest) || !rest.Contains(containing)) continue;
    rest.Trim(true);
    // With `text` "/a.BAP", "Bad header: /a.BAP" comes back as "Bad header".
    if (rest.EndsWith(":")) rest.RemoveLast();
    return rest.Trim(false);
  }
  return wxString();
}

HostLog::HostLog(const wxString &dataDir, bool verbose) : m_verbose(verbose) {
  wxFileName::Mkdir(dataDir, 0755, wxPATH_MKDIR_FULL);
  // The log may name the user's files and accounts: private whatever the
  // umask, also when an earlier version made it open to all, and never
  // written through a link.
  const int fd = open(hostLogPath(dataDir).fn_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLogMode);
  if (fd >= 0 && fchmod(fd, kLogMode) == 0) m_file = fdopen(fd, "a");
  // Once fdopen succeeds the stream owns fd; otherwise it is closed here and logging goes on
  // without a file.
  if (fd >= 0 && !m_file) close(fd);
  DisableTimestamp();
}

HostLog::~HostLog() {
  if (m_file) fclose(m_file);
}

void HostLog::DoLogTextAtLevel(wxLogLevel level, const wxString &text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  // Lower wx levels are more severe, so this test takes warnings and errors.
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
