// The plug-in's server link reading a whole header reply stream from a
// stand-in server on the real pipe. The first input byte sets the size of
// the messages the reply is cut into; the rest is the reply.
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "fuzz_temp.h"
#include "pipe_server.h"
#include "supervisor_state.h"
#include "wire_records.h"
#include "xtr1_inStream.h"

namespace {

kav::pipe::PipeServer &server() {
  static kav::pipe::PipeServer *s = [] {
    setenv("XDG_RUNTIME_DIR", fuzz::tempDir().c_str(), 1);
    // Kept for the whole run, as the plug-in keeps it while loaded.
    static SupervisorState supervisor;
    supervisor.pipeName.set("fuzz-link");
    auto *created = new kav::pipe::PipeServer;
    int err = 0;
    if (!created->createInstance(supervisorState().pipeName.get(), &err)) std::abort();
    return created;
  }();
  return *s;
}

void answerOnce(const std::uint8_t *reply, std::size_t size, std::size_t chunk) {
  kav::pipe::PipeConnection conn;
  int err = 0;
  if (!server().waitForClient(&conn, &err)) return;
  unsigned char request[kav::kMaxRequestSize];
  if (conn.readMessage(request, sizeof request, &err) <= 0) return;
  for (std::size_t pos = 0; pos < size;) {
    const long took = conn.write(reply + pos, std::min(chunk, size - pos), &err);
    if (took <= 0) return;
    pos += std::size_t(took);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  server();
  const std::size_t chunk = 1 + std::size_t(data[0]) * 64;
  std::thread answer(answerOnce, data + 1, size - 1, chunk);
  {
    xtr1_inStream link(wxString("/charts/fuzz.BAP"));
    if (link.isOK() && link.getHeader()) link.getRowOffset(int(link.getHeader()->height));
  }
  answer.join();
  return 0;
}
