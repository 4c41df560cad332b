// A process told by the runtime folder it runs with: tests that run at the
// same time give their hosts folders of their own, while a process id's
// last four digits (a server's pipe name) may be shared with another test.
#pragma once

#include <string>

namespace kavtest {

// Whether the process runs with XDG_RUNTIME_DIR set to `dir`.
bool runsInRuntimeDir(long pid, const std::string &dir);

}  // namespace kavtest
