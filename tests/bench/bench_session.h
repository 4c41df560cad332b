// A benchmark that drives the chart engine in its own process, as a host
// does: its figures parted from the plug-in's lines, the toolkit started, a
// private runtime folder (XDG_RUNTIME_DIR) for the server the charts are
// read through; at its end the server shut down and the folder removed.
// The benchmark stops its engine before the session ends.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <wx/init.h>

#include "supervisor_state.h"

class BenchSession {
 public:
  // `name` names the runtime folder.
  explicit BenchSession(const std::string &name);
  ~BenchSession();
  BenchSession(const BenchSession &) = delete;
  BenchSession &operator=(const BenchSession &) = delete;

  // Where the figures go; null when the session could not be set up.
  FILE *table() const { return m_table; }
  const std::string &dir() const { return m_dir; }

 private:
  FILE *m_table = nullptr;
  std::unique_ptr<wxInitializer> m_toolkit;
  std::string m_dir;
  std::unique_ptr<SupervisorState> m_supervisor;
};
