#include "render_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

struct RenderPool::Job {
  Job(const std::function<void(int)> &t, int n) : task(&t), count(n) {}
  const std::function<void(int)> *task;
  int count;
  int next = 0;
  int done = 0;
  bool ok = true;
  std::condition_variable finished;
};

namespace {

// Below the size the heap gives back on a free.
constexpr size_t kWarmHeapBytes = size_t(96) << 10;

bool runTask(const std::function<void(int)> &task, int index) {
  try {
    task(index);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

RenderPool::RenderPool(int threads) {
  // A thread the system refuses leaves a smaller pool, never none at all.
  try {
    for (int i = 1; i < threads; ++i) m_workers.emplace_back([this] { work(); });
  } catch (const std::system_error &) {
  }
}

RenderPool::~RenderPool() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (std::thread &t : m_workers) t.join();
}

bool RenderPool::take(Job &job, int &index) {
  if (job.next >= job.count) return false;
  index = job.next++;
  if (job.next == job.count) {
    const auto queued = std::find(m_jobs.begin(), m_jobs.end(), &job);
    if (queued != m_jobs.end()) m_jobs.erase(queued);
  }
  return true;
}

void RenderPool::finish(Job &job, bool ok) {
  job.ok = job.ok && ok;
  // Notified under the lock: the asking thread cannot leave (and end the
  // job) before this thread has let go of it.
  if (++job.done == job.count) job.finished.notify_one();
}

void RenderPool::work() {
  // A thread's first allocation makes its heap, and the heap's pages are
  // faulted in as they are first written; both cost more than a band, so
  // the heap is made, and its first pages written, before any job.
  if (void *const first = std::malloc(kWarmHeapBytes)) {
    std::memset(first, 0, kWarmHeapBytes);
    asm volatile("" : : "r"(first) : "memory");
    std::free(first);
  }
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
    if (m_stopping) return;
    Job &job = *m_jobs.front();
    int index = 0;
    take(job, index);
    lock.unlock();
    const bool ok = runTask(*job.task, index);
    lock.lock();
    finish(job, ok);
  }
}

bool RenderPool::run(int count, const std::function<void(int)> &task) {
  if (count <= 0) return true;
  Job job(task, count);
  std::unique_lock<std::mutex> lock(m_lock);
  if (!m_workers.empty() && count > 1) {
    try {
      m_jobs.push_back(&job);
      m_wake.notify_all();
    } catch (const std::bad_alloc &) {
    }
  }
  // The asking thread works on its own job too, alone when it is not queued.
  int index = 0;
  while (take(job, index)) {
    lock.unlock();
    const bool ok = runTask(task, index);
    lock.lock();
    finish(job, ok);
  }
  job.finished.wait(lock, [&job] { return job.done == job.count; });
  return job.ok;
}
