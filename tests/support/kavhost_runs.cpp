/*
 * Sets up a private folder for kavhost and starts the program either directly with posix_spawn or
 * through a shell line. command() builds that line, run() adds the redirections and passes it to
 * runCommand, and log() reads back the standard error the runs left.
 */
#include "kavhost_runs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "file_text.h"

extern char **environ;

namespace kavtest {

void setHostTestEnvironment() {
  setenv("LC_ALL", "C", 1);
  unsetenv("LANGUAGE");
}

pid_t spawnKavhost(const std::string &dir, const std::vector<std::string> &args,
                   const posix_spawn_file_actions_t *actions) {
  std::vector<std::string> full = {KAV_BIN_DIR "/kavhost", "--headless", "--config",
                                   dir + "/kavhost.conf", "--data-dir", dir + "/data"};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // These pointers reach into the strings of `full`, which must stay unchanged until the spawn
  // returns.
  for (std::string &a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

KavhostFolder::KavhostFolder(const std::string &prefix) : m_program(KAV_BIN_DIR "/kavhost") {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp fills in the X's in place; on failure m_path stays empty and the destructor removes
  // nothing.
  if (!mkdtemp(pattern.data())) return;
  m_path = pattern;
  mkdir((m_path + "/run").c_str(), 0700);
  mkdir((m_path + "/data").c_str(), 0700);
}

KavhostFolder::~KavhostFolder() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

std::string KavhostFolder::command(const std::string &args, const std::string &display) const {
  // Only the opening quote: each use adds its suffix and the closing one, giving
  // '/tmp/p-a1b2c3/run'.
  const std::string quoted = "'" + m_path;
  return "XDG_RUNTIME_DIR=" + quoted + "/run' XDG_CONFIG_HOME=" + quoted +
         "' XDG_DATA_HOME=" + quoted + "/data' DISPLAY=" + display + " timeout 120 '" + m_program +
         "' --config " + quoted +
         "/kavhost.conf' --data-dir " + quoted + "/data' " + args;
}

CommandRun KavhostFolder::run(const std::string &args, const std::string &input,
                              const std::string &display) const {
  const std::string quoted = "'" + m_path;
  std::string line = command(args, display);
  if (!input.empty()) {
    // The temporary stream closes at the semicolon, so the input is written out before the shell
    // opens it.
    std::ofstream(m_path + "/input.txt") << input;
    line += " < " + quoted + "/input.txt'";
  }
  return runCommand(line + " 2>>" + quoted + "/stderr.txt'");
}

std::string KavhostFolder::log() const { return readFile(m_path + "/stderr.txt"); }

}  // namespace kavtest
