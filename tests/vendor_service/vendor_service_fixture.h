// Starts the loopback vendor service (vendor_service.py) for a test and
// gives its addresses, its CA bundle and its files, failure modes and log.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace kavtest {

class VendorService {
 public:
  // Starts the service in a fresh temporary directory; ok() tells whether it
  // came up.
  VendorService() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kav-vendor-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    m_root = tmpl;
    std::filesystem::create_directories(workDir());
    std::filesystem::create_directories(filesDir());
    start();
  }

  ~VendorService() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    if (!m_root.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(m_root, ignored);
    }
  }

  VendorService(const VendorService &) = delete;
  VendorService &operator=(const VendorService &) = delete;

  bool ok() const {
    return m_httpsPort > 0 && m_httpPort > 0 && m_secondHttpsPort > 0 && !m_caBundle.empty();
  }

  std::string httpsBase() const { return "https://127.0.0.1:" + std::to_string(m_httpsPort); }
  std::string httpBase() const { return "http://127.0.0.1:" + std::to_string(m_httpPort); }
  std::string accountURL() const { return httpsBase() + "/GetAccount_v2.xml"; }
  // The second https server, a stranger: it answers 404 to everything.
  std::string secondHttpsBase() const {
    return "https://127.0.0.1:" + std::to_string(m_secondHttpsPort);
  }
  // The thumbnail server's base address; thumbnails live under /kav/.
  std::string thumbnailBase() const { return httpBase(); }
  std::string caBundle() const { return m_caBundle; }

  // Files served on both ports, by URL path below the root.
  std::filesystem::path filesDir() const { return m_root / "files"; }
  void writeFile(const std::string &urlPath, const std::string &bytes) const {
    const std::filesystem::path path = filesDir() / urlPath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // The account as JSON (see vendor_service.py); read at every request.
  void setAccount(const std::string &json) const { writeAtomically("account.json", json); }
  // The failure rules as a JSON array; "[]" switches them off.
  void setModes(const std::string &json) const { writeAtomically("modes.json", json); }
  void setMode(const std::string &mode, const std::string &pathPrefix = "/") const {
    setModes("[{\"mode\": \"" + mode + "\", \"path\": \"" + pathPrefix + "\"}]");
  }

  // One JSON line per request received so far, oldest first.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream in(workDir() / "requests.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // How many of the requests so far asked for this URL path.
  size_t requestsFor(const std::string &urlPath) const {
    size_t n = 0;
    for (const std::string &line : requests())
      if (line.find("\"path\": \"" + urlPath + "\"") != std::string::npos) ++n;
    return n;
  }
  void clearRequests() const { std::filesystem::remove(workDir() / "requests.jsonl"); }

  // A directory below the service's root for the test's own files.
  std::filesystem::path scratchDir(const std::string &name) const {
    const std::filesystem::path dir = m_root / "scratch" / name;
    std::filesystem::create_directories(dir);
    return dir;
  }

 private:
  std::filesystem::path workDir() const { return m_root / "work"; }

  void writeAtomically(const std::string &name, const std::string &text) const {
    const std::filesystem::path tmp = workDir() / (name + ".tmp");
    std::ofstream(tmp) << text;
    std::filesystem::rename(tmp, workDir() / name);
  }

  void start() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script =
        std::string(KAV_SOURCE_DIR) + "/tests/vendor_service/vendor_service.py";
    const std::string work = workDir().string(), files = filesDir().string();
    std::vector<std::string> args = {"python3", script, "--workdir", work, "--dir", files};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (m_pid > 0) parseReadyLine(readLine(out[0]));
    close(out[0]);
  }

  // The first line of the service's output, waiting up to 30 seconds.
  static std::string readLine(int fd) {
    std::string line;
    pollfd pfd{fd, POLLIN, 0};
    char c;
    while (poll(&pfd, 1, 30000) > 0 && read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  void parseReadyLine(const std::string &line) {
    m_httpsPort = intField(line, "https_port");
    m_httpPort = intField(line, "http_port");
    m_secondHttpsPort = intField(line, "second_https_port");
    const std::string key = "\"ca_bundle\": \"";
    const size_t at = line.find(key);
    if (at != std::string::npos) {
      const size_t start = at + key.size();
      m_caBundle = line.substr(start, line.find('"', start) - start);
    }
  }

  static int intField(const std::string &line, const std::string &name) {
    const std::string key = "\"" + name + "\": ";
    const size_t at = line.find(key);
    return at == std::string::npos ? 0 : atoi(line.c_str() + at + key.size());
  }

  std::filesystem::path m_root;
  pid_t m_pid = -1;
  int m_httpsPort = 0;
  int m_httpPort = 0;
  int m_secondHttpsPort = 0;
  std::string m_caBundle;
};

}  // namespace kavtest
