// kavhost run as a process, the way the plotter's stand-in runs: a private
// folder holds its runtime folder (where the plug-in's server pipe lives),
// configuration, data folder and the standard error of every run.
#pragma once

#include <spawn.h>

#include <string>
#include <vector>

#include "command_run.h"

namespace kavtest {

// The environment the tests run kavhost in: the supervisor's pauses
// shortened, and texts as written (the C locale and no language list, for
// which no catalogue is found).
void setHostTestEnvironment();

// Starts kavhost --headless with its configuration and data folder in `dir`
// and then `args`, its descriptors placed by `actions`; the process id, or
// -1 when it cannot be started.
pid_t spawnKavhost(const std::string &dir, const std::vector<std::string> &args,
                   const posix_spawn_file_actions_t *actions);

class KavhostFolder {
 public:
  // Creates /tmp/<prefix>-XXXXXX; the destructor removes it with everything inside.
  explicit KavhostFolder(const std::string &prefix);
  ~KavhostFolder();
  KavhostFolder(const KavhostFolder &) = delete;
  KavhostFolder &operator=(const KavhostFolder &) = delete;

  const std::string &path() const { return m_path; }
  // Runs this kavhost program instead of the build's (an installed one).
  void setProgram(const std::string &kavhost) { m_program = kavhost; }
  // The shell command of a kavhost run with `args`, without redirections;
  // without a display it runs with DISPLAY cleared.
  std::string command(const std::string &args, const std::string &display = "") const;
  // Runs that command with `input` as standard input.
  CommandRun run(const std::string &args, const std::string &input = "",
                 const std::string &display = "") const;
  // The standard error of all runs so far.
  std::string log() const;

 private:
  std::string m_path;
  std::string m_program;
};

}  // namespace kavtest
