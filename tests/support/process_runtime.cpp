/*
 * Splits the process's environ file at its NUL bytes and compares whole entries, so /tmp/a does
 * not match /tmp/ab.
 */
#include "process_runtime.h"

#include <sstream>

#include "file_text.h"

namespace kavtest {

bool runsInRuntimeDir(long pid, const std::string &dir) {
  std::istringstream in(readFile("/proc/" + std::to_string(pid) + "/environ"));
  const std::string wanted = "XDG_RUNTIME_DIR=" + dir;
  for (std::string entry; std::getline(in, entry, '\0');)
    if (entry == wanted) return true;
  return false;
}

}  // namespace kavtest
