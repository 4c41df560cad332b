// The server's process-wide switches and its trace output.
#pragma once

#include <atomic>

namespace kav::server {

// Set by "-d" before the first connection thread starts.
extern std::atomic<bool> g_verbose;
// Set by the thread that answers the shutdown order.
extern std::atomic<bool> g_quitRequested;

// printf-style line on standard output, only with tracing on.
void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kav::server
