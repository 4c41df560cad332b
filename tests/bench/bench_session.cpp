/*
 * Sets up a benchmark's surroundings step by step and takes them down at the end; m_table is
 * assigned last, so table() stays null if a step fails.
 */
#include "bench_session.h"

#include <cstdlib>
#include <cstdio>

#include "bench_output.h"
#include "server_supervisor.h"

BenchSession::BenchSession(const std::string &name) {
  FILE *table = partFiguresFromOutput();
  if (!table) return;
  m_toolkit = std::make_unique<wxInitializer>();
  partLogFromOutput();
  std::string pattern = "/tmp/kav-" + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    fprintf(stderr, "cannot make a folder like %s\n", pattern.c_str());
    return;
  }
  // mkdtemp has filled in the X's in place; m_dir stays empty on failure, which makes the
  // destructor return early.
  m_dir = pattern;
  setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
  m_supervisor =
      std::make_unique<SupervisorState>(wxString("\"") + KAV_PLUGIN_DIR + "/kavserverd\"");
  m_table = table;
}

BenchSession::~BenchSession() {
  if (m_dir.empty()) return;
  // Runs while the supervisor state and the runtime folder still exist.
  shutdown_server();
  m_supervisor.reset();
  const std::string command = "rm -rf '" + m_dir + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", m_dir.c_str());
}
