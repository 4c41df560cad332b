/*
 * Redraws the elapsed seconds about five times a second from a second thread, which the destructor
 * wakes and joins.
 */
#include "elapsed_ticker.h"

#include <chrono>
#include <cstdio>

namespace kavhost {

ElapsedTicker::ElapsedTicker(const std::string &what, bool wanted) : m_line(wanted), m_what(what) {
  if (m_line.shown()) m_thread = std::thread([this] { run(); });
}

ElapsedTicker::~ElapsedTicker() {
  {
    // Without the lock, run could test m_done, miss the notify and hold up the join for the rest
    // of its 200 ms.
    std::lock_guard<std::mutex> lock(m_lock);
    m_done = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void ElapsedTicker::run() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(m_lock);
  do {
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", taken.count());
    m_line.show(m_what + ", " + seconds);
  } while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_done; }));
}

}  // namespace kavhost
