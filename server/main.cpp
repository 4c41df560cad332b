// kavserverd: answers chart header requests on a local pipe.
#include "connection.h"
#include "parent_watch.h"
#include "pipe_server.h"
#include "quit_signals.h"
#include "server_options.h"
#include "trace.h"
#include "wire_records.h"

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

using namespace kav::server;

namespace {

// Hands the connection to a detached thread; false when none can be started.
bool startConnectionThread(kav::pipe::PipeConnection conn, const kav::pipe::SocketFile &socket) {
  try {
    std::thread(serveConnection, std::move(conn), socket).detach();
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

int serve(const std::string &pipeName, int parentFd) {
  const std::string pipePath = std::string(kav::kPipePrefix) + pipeName;
  kav::pipe::PipeServer server;
  bool handled = false;
  for (;;) {
    trace("\nPipe Server: Main thread awaiting client connection on %s\n", pipePath.c_str());
    trace("\nq1 %s\n", pipePath.c_str());
    int err = 0;
    if (!server.createInstance(pipeName, &err)) {
      trace("CreateNamedPipe failed, GLE=%d.\n", err);
      trace("q2\n");
      return -1;
    }
    // Watched only once the socket file is ours to remove.
    if (!handled) {
      if (!removeSocketOnQuitSignals(server.socketFile())) return -1;
      if (parentFd >= 0 && !watchParent(parentFd, server.socketFile())) return -1;
      handled = true;
    }
    kav::pipe::PipeConnection conn;
    if (server.waitForClient(&conn, &err)) {
      if (!startConnectionThread(std::move(conn), server.socketFile())) {
        trace("q3\n");
        return -1;
      }
    } else {
      // Accept failures such as a full descriptor table pass; do not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (g_quitRequested) return 0;
  }
}

}  // namespace

int main(int argc, char **argv) {
  ServerOptions opts = parseOptions(argc, argv);
  switch (opts.action) {
    case ServerOptions::Action::PrintVersion:
      std::printf("%s\n", kVersionText);
      return 0;
    case ServerOptions::Action::Refuse:
      std::fprintf(stderr, "%s\n%s", opts.refusal.c_str(), kUsageText);
      return -1;
    case ServerOptions::Action::Serve:
      break;
  }
  if (opts.parentFd >= 0 && fcntl(opts.parentFd, F_GETFD) < 0) {
    std::fprintf(stderr, "kavserverd: descriptor %d of -w is not open\n%s", opts.parentFd,
                 kUsageText);
    return -1;
  }
  // Lines reach a log file as they are printed, also those printed untraced.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  g_verbose = opts.verbose;
  return serve(opts.pipeName, opts.parentFd);
}
