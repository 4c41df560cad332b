// Looking at processes the tests started: alive, gone, and what runs under
// a pipe name.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"

// False once the process has ended and been reaped (no zombie left).
inline bool processExists(long pid) {
  return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid));
}

// Waits up to five seconds for the process to be gone.
inline bool processGone(long pid) {
  for (int i = 0; i < 500 && processExists(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !processExists(pid);
}

// Kills what a failed test may have left running.
inline void killIfRunning(long pid) {
  if (processExists(pid)) kill(pid_t(pid), SIGKILL);
}

// The ids of running programs whose command line holds `word`.
inline std::vector<long> processesWithArgument(const std::string &word) {
  std::vector<long> found;
  for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = kavtest::readFile(entry.path() / "cmdline");
    for (char &c : cmdline)
      if (c == '\0') c = ' ';
    if (cmdline.find(" " + word) != std::string::npos) found.push_back(std::stol(name));
  }
  return found;
}
