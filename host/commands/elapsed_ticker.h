// A progress line for work that cannot report its own progress (one long
// render in the plug-in): the time taken so far, redrawn from a thread of
// its own until the ticker is destroyed.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "progress_line.h"

namespace kavhost {

class ElapsedTicker {
 public:
  // `wanted`: the work is large enough to show (and standard error a terminal).
  ElapsedTicker(const std::string &what, bool wanted);
  ~ElapsedTicker();
  ElapsedTicker(const ElapsedTicker &) = delete;
  ElapsedTicker &operator=(const ElapsedTicker &) = delete;

 private:
  void run();

  kavprogress::ProgressLine m_line;
  std::string m_what;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_done = false;
  std::thread m_thread;
};

}  // namespace kavhost
