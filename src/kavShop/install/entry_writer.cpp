#include "entry_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "whole_inflate.h"
#include "zip_fd_source.h"

namespace {

constexpr size_t kCopyBufferBytes = 64 * 1024;
constexpr mode_t kChartFileMode = 0644;

struct EntryClose {
  void operator()(zip_file_t *file) const { zip_fclose(file); }
};

bool writeAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

struct FdClose {
  int fd;
  ~FdClose() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

EntryWriter::EntryWriter(int archiveFd, std::vector<std::unique_ptr<FileJob>> &jobs,
                         unsigned threads)
    : m_archiveFd(archiveFd), m_jobs(jobs) {
  try {
    for (unsigned i = 0; i < threads; ++i) {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_threads.emplace_back([this] { run(); });
      ++m_running;
    }
  } catch (const std::system_error &) {
    // The system has no thread to spare: those started do the work.
  }
  if (!m_threads.empty()) return;
  m_running = 1;
  run();
}

EntryWriter::~EntryWriter() {
  stop();
  for (std::thread &thread : m_threads) thread.join();
}

FileJob::Result EntryWriter::wait(size_t position, std::chrono::milliseconds slice) {
  FileJob &job = *m_jobs[position];
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait_for(lock, slice, [&] { return job.result != FileJob::Pending || m_running == 0; });
  const auto result = static_cast<FileJob::Result>(job.result.load());
  // Once every thread has ended, a job still pending will never be written.
  return result == FileJob::Pending && m_running == 0 ? FileJob::CannotRead : result;
}

void EntryWriter::run() {
  // A libzip handle is not to be shared between threads: each has its own.
  const ZipHandle zip = openZipOnDescriptor(m_archiveFd, 0);
  WholeInflater whole;
  for (size_t position = m_next++; position < m_jobs.size(); position = m_next++) {
    FileJob &job = *m_jobs[position];
    if (!zip) {
      job.result = FileJob::CannotOpen;
    } else if (m_stop) {
      job.result = FileJob::CannotRead;
    } else {
      write(zip.get(), job, whole);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done.notify_all();
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  --m_running;
  m_done.notify_all();
}

// Streams the entry's data into its staged file; libzip checks the data
// against the entry's checksum as it reads the last of it, but neither its
// length (an entry may end short of what it declares) nor where it stops
// (libzip would read on past it): both are counted here.
FileJob::Result EntryWriter::stream(zip_file_t *entry, zip_uint64_t declared, int fd) {
  std::vector<char> buffer(kCopyBufferBytes);
  zip_uint64_t written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
    if (got < 0 || m_stop) return FileJob::CannotRead;
    if (got == 0) return written == declared ? FileJob::Written : FileJob::CannotRead;
    written += static_cast<zip_uint64_t>(got);
    if (written > declared) return FileJob::TooLong;
    // The copy stops at the first failing write (a full disk).
    if (!writeAll(fd, buffer.data(), static_cast<size_t>(got))) return FileJob::CannotWrite;
  }
}

// Writes the entry's data into its staged file, created afresh inside the
// private staging folder: inflated whole where the entry is small enough,
// else streamed.
void EntryWriter::write(zip_t *zip, FileJob &job, WholeInflater &whole) {
  const bool held = whole.takes(zip, job.index);
  std::unique_ptr<zip_file_t, EntryClose> entry(
      zip_fopen_index(zip, job.index, held ? ZIP_FL_COMPRESSED : 0));
  if (!entry) {
    job.result = FileJob::CannotOpen;
    return;
  }
  FdClose out{open(job.stagedPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   kChartFileMode)};
  if (out.fd < 0 || fchmod(out.fd, kChartFileMode) != 0) {
    job.result = FileJob::CannotCreate;
    return;
  }
  FileJob::Result result =
      held ? whole.inflate(entry.get(), job.declared) : stream(entry.get(), job.declared, out.fd);
  if (held && result == FileJob::Written && !writeAll(out.fd, whole.data(), whole.size()))
    result = FileJob::CannotWrite;
  const int fd = out.fd;
  out.fd = -1;
  if (close(fd) != 0 && result == FileJob::Written) result = FileJob::CannotWrite;
  job.result = result;
}
