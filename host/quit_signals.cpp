#include "quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include <wx/log.h>

namespace kavhost {

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Lives as long as the process, as the handlers do.
struct QuitState {
  std::mutex mutex;
  std::function<void()> cleanUp;
  bool cleanedUp = false;
  int wakeRead = -1;
};

QuitState &state() {
  static QuitState *s = new QuitState;
  return *s;
}

// The handler's end of the pipe that wakes the clean-up thread.
int g_wakeWrite = -1;
volatile sig_atomic_t g_quitting = 0;

void onQuitSignal(int sig) {
  if (g_quitting) _exit(128 + sig);
  g_quitting = 1;
  const unsigned char byte = static_cast<unsigned char>(sig);
  if (write(g_wakeWrite, &byte, 1) != 1) _exit(128 + sig);
}

void runCleanUpOnce() {
  QuitState &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.cleanedUp) return;
  s.cleanedUp = true;
  if (s.cleanUp) s.cleanUp();
}

void awaitSignal() {
  unsigned char sig = 0;
  while (read(state().wakeRead, &sig, 1) < 0 && errno == EINTR) {
  }
  // What the clean-up logs reaches the host's log now, as on a normal exit;
  // otherwise the toolkit keeps it for the main thread, which never takes it.
  wxLog::SetThreadActiveTarget(wxLog::GetActiveTarget());
  runCleanUpOnce();
  _exit(128 + sig);
}

}  // namespace

void handleQuitSignals(std::function<void()> cleanUp) {
  QuitState &s = state();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  s.cleanUp = std::move(cleanUp);
  s.wakeRead = ends[0];
  g_wakeWrite = ends[1];
  try {
    std::thread(awaitSignal).detach();
  } catch (const std::system_error &) {
    return;  // the signals keep their default: the process just ends
  }
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  action.sa_flags = SA_RESTART;  // the command runs on while the clean-up does
  sigemptyset(&action.sa_mask);
  for (int sig : kQuitSignals) sigaction(sig, &action, nullptr);
}

void cleanUpBeforeExit() { runCleanUpOnce(); }

}  // namespace kavhost
