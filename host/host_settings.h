// The settings of one kavhost run: where its configuration and data live,
// whether there is a display, and the folder chooser's scripted answer.
#pragma once

#include <wx/string.h>

namespace kavhost {

struct HostSettings {
  wxString exePath;      // what GetOCPN_ExePath reports
  wxString configFile;   // the wxFileConfig behind GetOCPNConfigObject
  wxString dataDir;      // GetpPrivateApplicationDataLocation
  wxString chooseDir;    // the folder chooser's answer; empty: it cancels
  bool headless = false;
  // Every log record on standard error too. kavhost sets it from --verbose;
  // a test program that links the host keeps them all in view.
  bool verbose = true;
};

// The process's settings, filled with the defaults on first use: the
// running program, $XDG_CONFIG_HOME (else ~/.config)/kavhost/kavhost.conf
// and $XDG_DATA_HOME (else ~/.local/share)/kavhost. Change them before the
// plug-in is loaded.
HostSettings &hostSettings();

}  // namespace kavhost
