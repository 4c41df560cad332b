// The host's log: every toolkit log record on standard error and appended
// to kavhost.log in the host's data folder.
#pragma once

#include <cstdio>

#include <wx/log.h>

namespace kavhost {

class HostLog : public wxLog {
 public:
  explicit HostLog(const wxString &dataDir);
  ~HostLog() override;

 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString &text) override;

 private:
  FILE *m_file = nullptr;
};

}  // namespace kavhost
