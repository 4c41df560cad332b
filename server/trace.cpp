/*
 * Holds the two process-wide atomic flags and prints trace lines through vprintf only while
 * g_verbose is set.
 */
#include "trace.h"

#include <cstdarg>
#include <cstdio>

namespace kav::server {

std::atomic<bool> g_verbose{false};
std::atomic<bool> g_quitRequested{false};

void trace(const char *format, ...) {
  if (!g_verbose) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

}  // namespace kav::server
