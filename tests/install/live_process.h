// A program kept running while a test looks at it: its standard input and
// output are pipes the test holds, its standard error goes to a file.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kavtest {

class LiveProcess {
 public:
  // Starts argv[0] with the given extra environment ("NAME=value").
  LiveProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env,
              const std::string &stderrFile);
  // Kills the program when the test did not see it end.
  ~LiveProcess();
  LiveProcess(const LiveProcess &) = delete;
  LiveProcess &operator=(const LiveProcess &) = delete;

  pid_t pid() const { return m_pid; }
  bool write(const std::string &text);
  // The next line of its standard output, or nothing when none came within
  // the seconds given.
  std::optional<std::string> readLine(int seconds);
  // Closes its standard input and waits for its end; the exit status, -1
  // when it did not exit by itself within the seconds given.
  int finish(int seconds);

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  std::string m_buffer;
};

}  // namespace kavtest
