// The host's configuration file and the chart directories kept in it.
#pragma once

#include <wx/fileconf.h>

namespace kavhost {

// The configuration at hostSettings().configFile, opened on first use.
wxFileConfig *hostConfig();
// Writes the configuration out and closes it.
void closeHostConfig();

}  // namespace kavhost
