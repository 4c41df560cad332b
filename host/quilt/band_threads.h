// A few threads of the host's own that share a patch's rows with the
// calling thread: turning a whole view's patch into the picture takes a
// millisecond and more on one thread, a good part of a pan's frame.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kavhost {

class BandThreads {
 public:
  // `helpers` threads beside the caller; none runs every job on the caller.
  explicit BandThreads(int helpers);
  ~BandThreads();
  BandThreads(const BandThreads &) = delete;
  BandThreads &operator=(const BandThreads &) = delete;

  // Runs fill(first, end) over bands that together cover rows [0, rows)
  // once, and returns when every band is done. One caller at a time.
  void run(int rows, const std::function<void(int, int)> &fill);

 private:
  void work();
  void takeBands();

  std::mutex m_caller;
  std::mutex m_lock;
  std::condition_variable m_wake, m_done;
  const std::function<void(int, int)> *m_fill = nullptr;
  int m_rows = 0, m_bands = 0, m_next = 0, m_finished = 0;
  unsigned long m_job = 0;
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

}  // namespace kavhost
