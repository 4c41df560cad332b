#include "band_threads.h"

#include <algorithm>
#include <cstdint>

namespace kavhost {
namespace {

// Fewer rows than this are done on the caller alone: handing them out would
// cost more than they do.
constexpr int kRowsWorthSharing = 64;
// Bands per thread, so that a thread slowed by the machine holds up little.
constexpr int kBandsPerThread = 4;

}  // namespace

BandThreads::BandThreads(int helpers) {
  for (int k = 0; k < helpers; ++k) m_threads.emplace_back([this] { work(); });
}

BandThreads::~BandThreads() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread &t : m_threads) t.join();
}

void BandThreads::run(int rows, const std::function<void(int, int)> &fill) {
  if (rows <= 0) return;
  if (m_threads.empty() || rows < kRowsWorthSharing) return fill(0, rows);
  std::lock_guard<std::mutex> one(m_caller);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_fill = &fill;
    m_rows = rows;
    m_bands = std::min(rows, int(m_threads.size() + 1) * kBandsPerThread);
    m_next = 0;
    m_finished = 0;
    ++m_job;
  }
  m_wake.notify_all();
  takeBands();
  std::unique_lock<std::mutex> lock(m_lock);
  m_done.wait(lock, [this] { return m_finished == m_bands; });
  m_fill = nullptr;
}

// Bands of the job at hand until none is left; a band's fill is the job's
// until every band of it is done, which the caller waits for.
void BandThreads::takeBands() {
  std::unique_lock<std::mutex> lock(m_lock);
  while (m_fill && m_next < m_bands) {
    const std::function<void(int, int)> &fill = *m_fill;
    const int k = m_next++, bands = m_bands;
    const int first = int(int64_t(m_rows) * k / bands);
    const int end = int(int64_t(m_rows) * (k + 1) / bands);
    lock.unlock();
    fill(first, end);
    lock.lock();
    if (++m_finished == bands) m_done.notify_all();
  }
}

void BandThreads::work() {
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || m_job != seen; });
    if (m_stop) return;
    seen = m_job;
    lock.unlock();
    takeBands();
    lock.lock();
  }
}

}  // namespace kavhost
