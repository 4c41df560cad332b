// kavhost's answer to SIGINT, SIGTERM and SIGHUP: the plug-in is unloaded as
// on a normal exit (so its server is asked to quit), then the process exits
// with the usual status 128 + the signal.
#pragma once

#include <functional>

namespace kavhost {

// From now on a quit signal runs `cleanUp` once, on a thread of its own
// while the command may still be running, then exits. A second signal
// during the clean-up exits at once.
void handleQuitSignals(std::function<void()> cleanUp);

// The normal end: runs the clean-up unless a signal has, and keeps later
// signals from running it again.
void cleanUpBeforeExit();

}  // namespace kavhost
