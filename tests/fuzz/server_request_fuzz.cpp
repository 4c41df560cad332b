// The server's connection loop over a real socket pair: a sequence of
// request messages of any length and content. Header requests read a chart
// file made from the input; shutdown orders, which end the process by
// design, are turned into liveness tests.
//
// Input: u16 chart length, chart bytes, then up to 16 times (u16 message
// length, message bytes).
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "connection.h"
#include "fuzz_temp.h"
#include "wire_records.h"

namespace {

constexpr int kMaxMessages = 16;
constexpr std::size_t kMaxMessageSize = kav::kMaxRequestSize + 200;

struct Reader {
  const std::uint8_t *data;
  std::size_t size, pos = 0;
  std::size_t take16() {
    if (pos + 2 > size) return pos = size, 0;
    const std::size_t v = data[pos] | data[pos + 1] << 8;
    pos += 2;
    return v;
  }
  std::vector<std::uint8_t> bytes(std::size_t n) {
    n = std::min(n, size - pos);
    std::vector<std::uint8_t> out(data + pos, data + pos + n);
    pos += n;
    return out;
  }
};

void preparePath(std::vector<std::uint8_t> &message, const std::string &chartPath) {
  if (message.empty()) return;
  if (message[0] == kav::CMD_SHUTDOWN) message[0] = kav::CMD_TEST;
  const std::size_t field = offsetof(kav::HeaderRequest, chart_path);
  if (message[0] != kav::CMD_READ_HEADER || message.size() <= field || message[field] == 0) return;
  const std::size_t room = std::min(message.size() - field, kav::kPathFieldSize);
  std::memset(&message[field], 0, room);
  std::memcpy(&message[field], chartPath.c_str(), std::min(room - 1, chartPath.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Reader in{data, size};
  const std::vector<std::uint8_t> chart = in.bytes(in.take16());
  const std::string chartPath = fuzz::writeTempFile("request.BAP", chart.data(), chart.size());

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  std::thread server(kav::server::serveConnection, kav::pipe::PipeConnection(fds[0]),
                     kav::pipe::SocketFile{fuzz::tempDir() + "/no-socket"});
  for (int i = 0; i < kMaxMessages && in.pos < in.size; i++) {
    std::vector<std::uint8_t> message = in.bytes(in.take16() % kMaxMessageSize);
    preparePath(message, chartPath);
    if (send(fds[1], message.data(), message.size(), MSG_NOSIGNAL) < 0) break;
  }
  shutdown(fds[1], SHUT_WR);
  char reply[4096];
  while (read(fds[1], reply, sizeof reply) > 0) {
  }
  close(fds[1]);
  server.join();
  return 0;
}
