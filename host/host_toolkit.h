// Starting and stopping the toolkit for the host, and for test programs that
// link kav_host and load the plug-in in their own process.
#pragma once

namespace kavhost {

// True when there is a display to show windows on.
bool displayAvailable();
// Starts wxWidgets once per process: with its GUI when a display is there
// and headless is off, else the console part only (hostSettings().headless
// is then set). Installs the host log. False when the toolkit cannot start.
bool startToolkit(bool headless);
// Closes the configuration and the toolkit.
void stopToolkit();

}  // namespace kavhost
