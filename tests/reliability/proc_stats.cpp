/*
 * Reads Linux's /proc anew on each call and keeps no state, so two calls may see different moments
 * of the same process. Descriptor and thread counts are numbers of directory entries, while memory
 * and process state are picked out of text files. The pid search goes through the numeric folders
 * of /proc.
 */
#include "proc_stats.h"

#include "file_text.h"
#include "process_runtime.h"

#include <filesystem>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace kav::test {

namespace {

// The error_code forms report a directory that vanishes as -1 instead of throwing; an empty one
// gives 0.
int entries(const fs::path &dir) {
  std::error_code ec;
  int n = 0;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    n++;
  return ec ? -1 : n;
}

std::string procDir(pid_t pid) { return "/proc/" + std::to_string(pid); }

}  // namespace

int openDescriptors(pid_t pid) { return entries(procDir(pid) + "/fd"); }

int threadCount(pid_t pid) { return entries(procDir(pid) + "/task"); }

long residentKb(pid_t pid) {
  std::istringstream status(kavtest::readFile(procDir(pid) + "/status"));
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
    // Drops the rest of the line, so that the next word read is a key again.
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

bool processEnded(pid_t pid) {
  const std::string stat = kavtest::readFile(procDir(pid) + "/stat");
  if (stat.empty()) return true;
  // The state follows the parenthesised command name, which may hold blanks.
  const std::size_t close = stat.rfind(')');
  // In "7 (a b) Z 1" the last ')' is at index 6 and the state at 8; searching from the end copes
  // with a ')' inside the name.
  return close != std::string::npos && close + 2 < stat.size() &&
         (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

pid_t serverPid(const std::string &pipeName, const std::string &runtimeDir) {
  // The arguments in cmdline are separated by NUL bytes. The NULs around the name make it match as
  // a whole, so "LOAD1" is not found in "LOAD12"; the length 4 keeps the leading NUL from ending
  // the literal.
  const std::string wanted = std::string("\0-p\0", 4) + pipeName + '\0';
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = kavtest::readFile(entry.path() / "cmdline");
    if (cmdline.find("kavserverd") == std::string::npos) continue;
    const pid_t pid = pid_t(std::stol(name));
    if (cmdline.find(wanted) != std::string::npos && kavtest::runsInRuntimeDir(pid, runtimeDir)) return pid;
  }
  return -1;
}

}  // namespace kav::test
