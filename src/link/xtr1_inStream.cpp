/*
 * Exchanges requests and replies with the header server over a pipe. A chart's link opens and
 * loads in its constructor; the supervisor's links start idle and open inside isAvailable or
 * Shutdown. Replies come in through readExact, which leaves its outcome in m_ok, and the callers
 * turn that into an error text or a result. The pipe name and read limit are fetched from the
 * living supervisor at each Open, so a new link follows the latest values.
 */
#include "xtr1_inStream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include <wx/filefn.h>

#include "supervisor_state.h"

namespace {

constexpr int kBusyWaitMs = 20000;
constexpr std::size_t kMaxReadChunk = 64000;
constexpr int kTestReadTries = 5;
// A server that stops answering must not hold the host forever: one read
// call waits at most this long.
constexpr int kDefaultReadLimitMs = 10000;

bool dimensionInRange(std::int32_t v) { return v >= 0 && v <= kav::kMaxRasterDimension; }

// Waits no longer than the caller's limit, when it set one.
int limited(int ms, int limitMs) { return limitMs > 0 ? std::min(ms, limitMs) : ms; }

// The server resolves a relative path in its own working folder, which need
// not be the host's.
wxString absolutePath(const wxString &path) {
  // An empty path stays empty, and a relative one goes out unchanged when the working folder
  // cannot be told.
  if (path.empty() || path.StartsWith("/")) return path;
  const wxString cwd = wxGetCwd();
  return cwd.empty() ? path : cwd + "/" + path;
}

std::string pipeName() {
  const SupervisorState *supervisor = livingSupervisor();
  const std::string name = supervisor ? supervisor->pipeName.get() : std::string();
  return name.empty() ? kav::kDefaultPipeName : name;
}

int readLimitMs() {
  const SupervisorState *supervisor = livingSupervisor();
  const int ms = supervisor ? supervisor->readLimitMs.load() : 0;
  return ms > 0 ? ms : kDefaultReadLimitMs;
}

// A zero-filled array, or null when it cannot be allocated.
template <typename T>
std::unique_ptr<T[]> zeroedArray(std::size_t count) {
  // The trailing parentheses zero the elements, and nothrow turns a failed allocation into null,
  // which callers must test.
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace

void setLinkReadLimitMs(int ms) {
  if (SupervisorState *supervisor = livingSupervisor()) supervisor->readLimitMs = ms;
}

xtr1_inStream::xtr1_inStream() = default;

xtr1_inStream::xtr1_inStream(const wxString &chartPath) : m_path(absolutePath(chartPath)) {
  m_ok = Open();
  // A failed Load leaves the records read so far in place, so isOK, not a non-null getter, tells
  // whether the chart is complete.
  if (m_ok && !Load()) {
    printf("%s\n", m_error);
    m_ok = false;
  }
}

xtr1_inStream::~xtr1_inStream() = default;

bool xtr1_inStream::Open() {
  int err = 0;
  const bool connected = m_pipe.open(pipeName(), limited(kBusyWaitMs, m_waitLimitMs), &err);
  // Every instance busy also means a server is there.
  m_listening = connected || err == ETIMEDOUT;
  // The smaller limit wins: a read limit of 10000 with a wait limit of 2000 gives 2000. A pipe
  // whose read limit cannot be set is closed again, as a read on it might not end in time.
  if (connected && m_pipe.setReadTimeout(limited(readLimitMs(), m_waitLimitMs), &err)) return true;
  m_pipe.close();
  if (err == ETIMEDOUT)
    printf("Could not open pipe: 20 second wait timed out.");
  else
    printf("Could not open pipe. GLE=%d\n", err);
  return false;
}

bool xtr1_inStream::writeRequest(std::uint8_t command, bool pathFallback) {
  kav::HeaderRequest request;
  // Zeroing the whole record also ends the path with a zero byte and keeps stray stack bytes out
  // of the message.
  std::memset(&request, 0, sizeof request);
  request.command = command;
  const wxScopedCharBuffer utf8 = m_path.utf8_str();
  // A non-empty path with no UTF-8 bytes means the conversion failed.
  const bool converted = m_path.empty() || utf8.length() > 0;
  if (!converted) {
    if (pathFallback) request.chart_path[0] = '?';
  } else {
    // Equality is refused too, because the last byte of the field must stay zero.
    if (utf8.length() >= kav::kPathFieldSize) return false;
    std::memcpy(request.chart_path, utf8.data(), utf8.length());
  }
  printf("Sending %d byte message \n", static_cast<int>(sizeof request));
  int err = 0;
  if (!m_pipe.writeMessage(&request, sizeof request, &err)) {
    printf("WriteFile to pipe failed. GLE=%d\n", err);
    return false;
  }
  printf("\nMessage sent to server.\n");
  return true;
}

bool xtr1_inStream::sendCommand(std::uint8_t command) { return writeRequest(command, true); }

// Loops until n bytes have arrived, since one read may return fewer. If every read is filled,
// 150000 bytes come as 64000, 64000 and 22000. End of stream or an error stops it with m_ok false
// and the buffer perhaps partly filled.
xtr1_inStream &xtr1_inStream::readExact(void *buffer, std::size_t n) {
  if (!m_pipe.isOpen()) {
    m_ok = false;
    return *this;
  }
  auto *bytes = static_cast<unsigned char *>(buffer);
  std::size_t got = 0;
  bool lastOk = true;
  m_timedOut = false;
  while (got < n) {
    int err = 0;
    long r = m_pipe.read(bytes + got, std::min(n - got, kMaxReadChunk), &err);
    if (r <= 0) {
      lastOk = false;
      // Only a negative result with one of these codes is a timeout; a result of 0 is the end of
      // the stream.
      m_timedOut = r < 0 && (err == EAGAIN || err == EWOULDBLOCK);
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  m_ok = lastOk && got == n;
  return *this;
}

void xtr1_inStream::setError(const char *text) {
  std::snprintf(m_error, sizeof m_error, "%s", text);
  m_ok = false;
}

template <typename Slot>
bool xtr1_inStream::readSlots(std::uint32_t count, std::unique_ptr<Slot[]> &slots,
                              const char *error) {
  // Success without an array: the getter for these slots then returns null, so its users must go
  // by the header's count.
  if (count == 0) return true;
  // More slots than the server ever sends is a reply that cannot be trusted.
  if (count > kav::kMaxSlotCount) {
    setError(error);
    return false;
  }
  slots = zeroedArray<Slot>(count);
  if (!slots) {
    setError("Load:  cannot allocate memory");
    return false;
  }
  if (!readExact(slots.get(), std::size_t(count) * sizeof(Slot)).isOK()) {
    setError(error);
    return false;
  }
  return true;
}

// The reply is a plain sequence of header, palette, refs, plys and row offsets. Each array's
// length comes from the header, so reading in another order or skipping a part would misplace all
// that follows.
bool xtr1_inStream::Load() {
  // A path cut to fit the request would name another file.
  if (m_path.utf8_str().length() >= kav::kPathFieldSize) {
    setError("Load:  chart path longer than 255 bytes");
    return false;
  }
  writeRequest(kav::CMD_READ_HEADER, false);

  m_header.reset(new (std::nothrow) kav::HeaderRecord());
  if (!m_header) {
    setError("Load:  cannot allocate memory");
    return false;
  }
  // A width no server sends would overflow the chart's pixel arithmetic.
  if (!readExact(m_header.get(), sizeof(kav::HeaderRecord)).isOK() ||
      !dimensionInRange(m_header->width)) {
    setError("Load:  READ error chdr");
    return false;
  }
  if (!readSlots(m_header->paletteCount, m_palette, "Load:  READ error pal")) return false;
  if (!readSlots(m_header->refCount, m_refs, "Load:  READ error ref")) return false;
  if (!readSlots(m_header->plyCount, m_plys, "Load:  READ error ply")) return false;

  const std::int32_t height = m_header->height;
  if (!dimensionInRange(height)) {
    setError("Load:  READ error off");
    return false;
  }
  // One entry more than there are rows: a height of 3 gives offsets 0 to 3. The height was checked
  // above, so the sum stays small.
  const std::size_t count = std::size_t(height) + 1;
  m_offsets = zeroedArray<std::uint32_t>(count);
  if (!m_offsets) {
    setError("Load:  cannot allocate memory, pline");
    return false;
  }
  if (!readExact(m_offsets.get(), count * sizeof(std::uint32_t)).isOK()) {
    setError("Load:  READ error off");
    return false;
  }
  // Set only once the table is fully read; until then getRowOffset answers 0 for every k.
  m_offsetCount = count;
  return true;
}

std::uint32_t xtr1_inStream::getRowOffset(int k) const {
  if (k < 0 || std::size_t(k) >= m_offsetCount) return 0;
  return m_offsets[k];
}

bool xtr1_inStream::isAvailable() {
  if (!Open()) return false;
  if (!sendCommand(kav::CMD_TEST)) return false;
  char reply[2];
  bool answered = false;
  // A read that fails without timing out is tried again after 100 ms, five times at most, so a
  // failing link adds about half a second.
  for (int i = 0; i < kTestReadTries && !answered; ++i) {
    std::memset(reply, 0, sizeof reply);
    answered = readExact(reply, sizeof reply).isOK();
    // A peer that let a read time out has shown it does not answer.
    if (!answered && m_timedOut) return false;
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return answered && reply[0] == 'O' && reply[1] == 'K';
}

void xtr1_inStream::Shutdown(long serverPid) {
  if (!Open()) return;
  // Checked before anything is sent, so a server of another process gets no order; a pid of 0
  // skips the check.
  if (serverPid != 0 && m_pipe.serverProcessId() != serverPid) return;
  if (!sendCommand(kav::CMD_SHUTDOWN)) return;
  char reply[3];
  // The content is not looked at, but the read sets m_ok: the supervisor waits for the process to
  // end only if all three bytes came.
  readExact(reply, sizeof reply);
}
