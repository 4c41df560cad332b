// Writing the data of checked file entries into their staged files, on a
// few threads at once: the entries are independent, and inflating them is
// what an unpack spends its time on. Each thread reads the archive through
// its own handle on the caller's open file; the caller takes the results in
// entry order.
#pragma once

#include <zip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WholeInflater;

// One file entry whose name, folder and size have passed their checks.
struct FileJob {
  enum Result { Pending, Written, CannotOpen, CannotCreate, CannotRead, TooLong, CannotWrite };

  zip_uint64_t index = 0;
  zip_uint64_t declared = 0;  // the size its central header states
  std::string stagedPath;
  std::atomic<int> result{Pending};
};

class EntryWriter {
 public:
  // Starts writing the jobs, in order, on up to `threads` threads; on this
  // one when the system can start none. `archiveFd` is the checked archive,
  // open until the writer has gone.
  EntryWriter(int archiveFd, std::vector<std::unique_ptr<FileJob>> &jobs, unsigned threads);
  // Stops what has not started and waits for the threads.
  ~EntryWriter();
  EntryWriter(const EntryWriter &) = delete;
  EntryWriter &operator=(const EntryWriter &) = delete;

  // Waits until the job at this position is done, or at most `slice`; its
  // result, Pending when the slice ran out first, CannotRead when every
  // thread has ended without doing it.
  FileJob::Result wait(size_t position, std::chrono::milliseconds slice);
  // Jobs not yet started are left undone.
  void stop() { m_stop = true; }

 private:
  void run();
  void write(zip_t *zip, FileJob &job, WholeInflater &whole);
  FileJob::Result stream(zip_file_t *entry, zip_uint64_t declared, int fd);

  const int m_archiveFd;
  std::vector<std::unique_ptr<FileJob>> &m_jobs;
  std::atomic<size_t> m_next{0};
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::condition_variable m_done;
  unsigned m_running = 0;  // the threads still taking jobs, under m_mutex
  std::vector<std::thread> m_threads;
};
