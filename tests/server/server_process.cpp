/*
 * Starts kavserverd as a child process with its output sent to files, and talks to it as a client
 * over its pipe. The child's pid is the state that the waits and the kill share: whichever
 * collects the process sets it to -1, so it is not waited for or signalled twice. Waiting is
 * polling in steps of 10 ms up to a limit. A reply is read in the order it is sent, since the
 * counts and height in its first part give the sizes of the parts that follow.
 */
#include "server_process.h"

#include "file_text.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace kav::test {

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string> &args, const std::string &logDir)
    : m_outPath(logDir + "/server.out"), m_errPath(logDir + "/server.err") {
  std::string program = std::string(KAV_PLUGIN_DIR) + "/kavserverd";
  // The argument list is built before the fork, and its pointers stay valid because program and
  // args outlive it. execv needs the null at the end.
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  m_pid = fork();
  if (m_pid == 0) {
    int out = open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit ends the child without running the test program's own
    // exit handlers, and the failure shows as exit code 127.
    _exit(127);
  }
}

ServerProcess::~ServerProcess() { kill(); }

void ServerProcess::kill() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  // Waiting after SIGKILL leaves no zombie and means the process is really gone when kill()
  // returns.
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

bool ServerProcess::reap(int timeoutMs, int *status) {
  if (m_pid <= 0) return false;
  // The check comes before the sleep, so even a timeout of 0 looks once.
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    if (waitpid(m_pid, status, WNOHANG) == m_pid) {
      m_pid = -1;
      return true;
    }
    sleepMs(10);
  }
  return false;
}

int ServerProcess::waitExit(int timeoutMs) {
  int status = 0;
  if (!reap(timeoutMs, &status)) return -1;
  // -1 stands for a timeout and for an end by signal alike. The status can be collected only once,
  // so a test calls either waitExit or waitSignal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ServerProcess::waitSignal(int timeoutMs) {
  int status = 0;
  if (!reap(timeoutMs, &status)) return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool ServerProcess::connect(pipe::PipeClient &client, const std::string &name, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    int err = 0;
    // Only the sleeps count towards timeoutMs; time spent inside open comes on top.
    if (client.open(name, 1000, &err)) return true;
    sleepMs(10);
  }
  return false;
}

std::string ServerProcess::out() const { return kavtest::readFile(m_outPath); }
std::string ServerProcess::err() const { return kavtest::readFile(m_errPath); }

bool ServerProcess::waitForOutput(const std::string &text, int timeoutMs) const {
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    if (out().find(text) != std::string::npos) return true;
    sleepMs(10);
  }
  return false;
}

std::vector<char> makeRequest(int command, const std::string &path) {
  std::vector<char> req(kRequestSize, 0);
  req[0] = static_cast<char>(command);
  // At most kPathFieldSize - 1 bytes are copied into the zeroed buffer, so a longer path is cut
  // and still ends in a zero.
  std::memcpy(req.data() + offsetof(HeaderRequest, chart_path), path.data(),
              std::min(path.size(), kPathFieldSize - 1));
  return req;
}

bool readExact(pipe::PipeClient &client, void *buf, std::size_t n) {
  auto *p = static_cast<char *>(buf);
  while (n > 0) {
    int err = 0;
    // One read may give less than asked for, so the loop goes on from where it stopped.
    long got = client.read(p, n, &err);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

template <typename Slot>
bool readSlots(pipe::PipeClient &client, std::uint32_t count, std::vector<Slot> *slots) {
  // The bound is checked before the resize, so a garbled count cannot ask for a huge buffer. An
  // empty part is not read, as no message is sent for it.
  if (count > kMaxSlotCount) return false;
  slots->resize(count);
  return count == 0 || readExact(client, slots->data(), count * sizeof(Slot));
}

bool requestHeader(pipe::PipeClient &client, const std::string &path, HeaderReply *reply) {
  std::vector<char> req = makeRequest(CMD_READ_HEADER, path);
  int err = 0;
  if (!client.writeMessage(req.data(), req.size(), &err)) return false;
  if (!readExact(client, &reply->record, sizeof reply->record)) return false;
  const HeaderRecord &r = reply->record;
  if (!readSlots(client, r.paletteCount, &reply->palette) ||
      !readSlots(client, r.refCount, &reply->refs) || !readSlots(client, r.plyCount, &reply->plys))
    return false;
  // A negative height would turn into a huge size below. The table has one entry more than there
  // are rows: height 3 gives 4 entries, 16 bytes.
  if (r.height < 0 || r.height > kMaxRasterDimension) return false;
  reply->rowOffsets.resize(static_cast<std::size_t>(r.height) + 1);
  return readExact(client, reply->rowOffsets.data(), reply->rowOffsets.size() * 4);
}

}  // namespace kav::test
