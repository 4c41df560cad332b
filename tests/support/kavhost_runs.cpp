#include "kavhost_runs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "file_text.h"

namespace kavtest {

KavhostFolder::KavhostFolder(const std::string &prefix) : m_program(KAV_BIN_DIR "/kavhost") {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return;
  m_path = pattern;
  mkdir((m_path + "/run").c_str(), 0700);
  mkdir((m_path + "/data").c_str(), 0700);
}

KavhostFolder::~KavhostFolder() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

CommandRun KavhostFolder::run(const std::string &args, const std::string &input,
                              const std::string &display) const {
  const std::string quoted = "'" + m_path;
  std::string command = "XDG_RUNTIME_DIR=" + quoted + "/run' XDG_CONFIG_HOME=" + quoted +
                        "' XDG_DATA_HOME=" + quoted + "/data' DISPLAY=" + display +
                        " timeout 120 '" + m_program + "' " +
                        (display.empty() ? "--headless " : "") + "--config " + quoted +
                        "/kavhost.conf' --data-dir " + quoted + "/data' " + args;
  if (!input.empty()) {
    std::ofstream(m_path + "/input.txt") << input;
    command += " < " + quoted + "/input.txt'";
  }
  return runCommand(command + " 2>>" + quoted + "/stderr.txt'");
}

std::string KavhostFolder::log() const { return readFile(m_path + "/stderr.txt"); }

}  // namespace kavtest
