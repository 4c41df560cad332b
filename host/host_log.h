// The host's log: every toolkit log record appended to kavhost.log in the
// host's data folder. Standard error gets the warnings and errors, which
// the user should read, and everything else too when the run is verbose.
#pragma once

#include <cstdio>
#include <deque>
#include <mutex>

#include <wx/log.h>

namespace kavhost {

// <data folder>/kavhost.log
wxString hostLogPath(const wxString &dataDir);
// The last recent record of the host's log that ends with `text` (the
// plug-in ends its chart messages with the chart's path), without it and
// trimmed; empty when there is none.
wxString lastLogRecordEndingWith(const wxString &text);
// The same among the records that also hold `containing`.
wxString lastLogRecordEndingWith(const wxString &text, const wxString &containing);

class HostLog : public wxLog {
 public:
  HostLog(const wxString &dataDir, bool verbose);
  ~HostLog() override;

 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString &text) override;

 private:
  friend wxString lastLogRecordEndingWith(const wxString &text, const wxString &containing);
  FILE *m_file = nullptr;
  bool m_verbose;
  std::mutex m_recentLock;  // records may come from the plug-in's threads
  std::deque<wxString> m_recent;
};

}  // namespace kavhost
