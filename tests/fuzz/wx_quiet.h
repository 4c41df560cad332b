// wxWidgets base started once for a fuzz process, with its log silenced so
// that the readers' log lines do not flood the run.
#pragma once

#include <wx/init.h>
#include <wx/log.h>

namespace fuzz {

inline void startQuietToolkit() {
  static wxInitializer *toolkit = [] {
    auto *init = new wxInitializer;
    wxLog::EnableLogging(false);
    return init;
  }();
  (void)toolkit;
}

}  // namespace fuzz
