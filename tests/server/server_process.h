// A kavserverd process started for one test, in the test's runtime directory.
#pragma once

#include "kav_pipe.h"
#include "wire_records.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace kav::test {

class ServerProcess {
 public:
  // Starts KAV_PLUGIN_DIR/kavserverd with the arguments; stdout and stderr
  // go to files in `logDir`.
  ServerProcess(const std::vector<std::string> &args, const std::string &logDir);
  ~ServerProcess();  // kills the process if it still runs

  // Waits up to timeoutMs for the process to end; its exit code, or -1.
  int waitExit(int timeoutMs = 10000);
  // Connects a client, retrying until the pipe exists (up to timeoutMs).
  bool connect(pipe::PipeClient &client, const std::string &name, int timeoutMs = 10000);
  // Waits like waitExit; the signal that ended the process, 0 when it
  // exited, or -1.
  int waitSignal(int timeoutMs = 10000);
  void kill();
  pid_t pid() const { return m_pid; }
  std::string out() const;
  std::string err() const;
  // Waits up to timeoutMs until stdout contains the text.
  bool waitForOutput(const std::string &text, int timeoutMs = 10000) const;

 private:
  // Reaps the process within timeoutMs; false when it still runs.
  bool reap(int timeoutMs, int *status);

  pid_t m_pid = -1;
  std::string m_outPath, m_errPath;
};

// Request of the given command and path, 769 bytes.
std::vector<char> makeRequest(int command, const std::string &path = {});
// Reads exactly n bytes; false when the stream ends or fails first.
bool readExact(pipe::PipeClient &client, void *buf, std::size_t n);

struct HeaderReply {
  HeaderRecord record{};
  std::vector<PaletteSlot> palette;
  std::vector<RefSlot> refs;
  std::vector<PlySlot> plys;
  std::vector<RowOffsetEntry> rowOffsets;
};

// Sends a header request and reads the whole reply; false when it is cut.
bool requestHeader(pipe::PipeClient &client, const std::string &path, HeaderReply *reply);

}  // namespace kav::test
