#include "process_session.h"

#include <fcntl.h>
#include <unistd.h>

#include "host_settings.h"

namespace kavhost {

void ProcessSession::emit(const std::string &jsonLine) const {
  fprintf(m_json, "%s\n", jsonLine.c_str());
  fflush(m_json);
}

void ProcessSession::error(const std::string &text) const { fprintf(stderr, "%s\n", text.c_str()); }

bool ProcessSession::headless() const { return hostSettings().headless; }

FILE *takeJsonStdout() {
  fflush(stdout);
  // Close-on-exec: a server the plug-in starts must not hold the JSON stream.
  int jsonFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (jsonFd < 0) return nullptr;
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return nullptr;
  return fdopen(jsonFd, "w");
}

void routePluginPrinting(const wxString &logFile, bool verbose) {
  if (verbose) return;
  fflush(stdout);
  int fd = open(logFile.fn_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  dup2(fd, STDOUT_FILENO);
  close(fd);
  // Whole lines, so that they keep their place among the log's own.
  setvbuf(stdout, nullptr, _IOLBF, 0);
}

}  // namespace kavhost
