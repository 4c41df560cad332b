// What /proc tells about a process: its open descriptors, threads and
// resident memory, and the pid of a kavserverd serving a given pipe name.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>

namespace kav::test {

int openDescriptors(pid_t pid);
int threadCount(pid_t pid);
long residentKb(pid_t pid);  // VmRSS, -1 when unknown
// The kavserverd whose command line holds "-p name" and that runs with this
// XDG_RUNTIME_DIR, or -1.
pid_t serverPid(const std::string &pipeName, const std::string &runtimeDir);
// Gone from /proc, or a zombie: its descriptors and sockets are closed.
bool processEnded(pid_t pid);

// Polls `done` until it holds or `limit` has passed; whether it held.
template <typename F>
bool waitUntil(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kav::test
