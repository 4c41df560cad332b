// The plug-in's render threads: a job of numbered tasks (bands of a view,
// of a chart's rows) runs on them and on the thread that asks, which waits
// for all its tasks. Charts drawn on several host threads share the pool.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RenderPool {
 public:
  // `threads` counts the asking thread: 1 runs every task on it alone.
  explicit RenderPool(int threads);
  ~RenderPool();
  RenderPool(const RenderPool &) = delete;
  RenderPool &operator=(const RenderPool &) = delete;

  int threads() const { return int(m_workers.size()) + 1; }
  // Runs task(0) .. task(count - 1) and returns when all have ended; false
  // when one of them threw. Tasks must not call run themselves.
  bool run(int count, const std::function<void(int)> &task);

 private:
  struct Job;
  void work();
  // Takes the next task of `job` under the lock; false when none is left.
  bool take(Job &job, int &index);
  void finish(Job &job, bool ok);

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<Job *> m_jobs;  // jobs with tasks not yet taken, oldest first
  bool m_stopping = false;
  std::vector<std::thread> m_workers;
};
