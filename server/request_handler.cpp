/*
 * Picks an answer by the first byte of a request and writes it to the connection. A header request
 * gets its own RequestContext, which takes the path, is filled by the header and row-offset
 * readers, and is then sent as one record, the slots and the row table. A failed read does not
 * hold back the reply; a failed write cuts it short.
 */
#include "request_handler.h"

#include "header_reader.h"
#include "trace.h"
#include "wire_records.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kav::server {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the records are sent in memory layout, which must be little-endian");

namespace {

void answerTest(pipe::PipeConnection &conn) {
  trace("kls3s: %d\n", 2);
  int err = 0;
  if (conn.write("OK", 2, &err) != 2) trace("Ifkls %d.\n", err);
  trace("opTY33\n");
}

[[noreturn]] void answerShutdown(pipe::PipeConnection &conn, const pipe::SocketFile &socket) {
  int err = 0;
  if (conn.write("BYE", 3, &err) != 3) trace("Iskwty776 %d.\n", err);
  g_quitRequested = true;
  // _Exit runs no destructors and flushes no streams, so the socket file and the buffered output
  // are dealt with first.
  pipe::removeOwnSocket(socket.path.c_str(), socket.device, socket.inode);
  std::fflush(stdout);
  std::_Exit(0);
}

template <typename Slot>
bool writeSlots(pipe::PipeConnection &conn, const std::vector<Slot> &slots) {
  for (const Slot &slot : slots) {
    // Chosen at compile time by size alone, so a slot type as large as PaletteSlot would be traced
    // too.
    if constexpr (sizeof(Slot) == sizeof(PaletteSlot)) trace(" opal07: %s\n", slot.text);
    if (!writeAll(conn, &slot, sizeof slot)) return false;
  }
  return true;
}

// The reply parts in wire order. A request the reader could not begin
// (empty path) still gets a complete reply for a chart of zero size.
bool writeHeaderReply(pipe::PipeConnection &conn, const RequestContext &ctx) {
  const HeaderRecord empty{};
  const HeaderRecord &rec = ctx.header ? *ctx.header : empty;
  // Without a table a single zero entry is sent in its place, so the table part of the reply is
  // not left out.
  const RowOffsetEntry noRows[1] = {0};
  const bool haveTable = !ctx.rowOffsets.empty();
  if (!writeAll(conn, &rec, sizeof rec) || !writeSlots(conn, ctx.palette) ||
      !writeSlots(conn, ctx.refs) || !writeSlots(conn, ctx.plys))
    return false;
  const void *table = haveTable ? static_cast<const void *>(ctx.rowOffsets.data()) : noRows;
  std::size_t tableBytes = (haveTable ? ctx.rowOffsets.size() : 1) * sizeof(RowOffsetEntry);
  if (!writeAll(conn, table, tableBytes)) return false;
  trace(" oodd36: Done.Done\n");
  return true;
}

void answerHeader(pipe::PipeConnection &conn, const HeaderRequest &request) {
  trace("o18\n");
  trace("o20: %.255s\n", request.reserved_text);
  trace("o21: %.255s\n", request.chart_path);
  trace("%.255s\n", request.chart_path);
  RequestContext ctx;
  setContextPath(ctx, request.chart_path);
  // Both results are ignored on purpose of the reply format: whatever the context holds afterwards
  // is sent.
  parseHeader(ctx);
  readRowOffsets(ctx);
  bool complete = writeHeaderReply(conn, ctx);
  releaseContext(ctx);
  if (complete) trace("o37\n");
}

}  // namespace

bool writeAll(pipe::PipeConnection &conn, const void *data, std::size_t n) {
  const auto *p = static_cast<const unsigned char *>(data);
  while (n > 0) {
    trace("kls3s: %d\n", static_cast<int>(n));
    int err = 0;
    long took = conn.write(p, n, &err);
    // Zero bytes taken counts as a failure, or the loop would never end. For 10 bytes of which the
    // pipe takes 4, the next round writes the other 6.
    if (took <= 0) {
      trace("Ifkls %d.\n", err);
      return false;
    }
    p += took;
    n -= static_cast<std::size_t>(took);
  }
  return true;
}

void handleRequest(pipe::PipeConnection &conn, const unsigned char *request,
                   const pipe::SocketFile &socket) {
  switch (request[0]) {
    case CMD_TEST:
      return answerTest(conn);
    case CMD_SHUTDOWN:
      return answerShutdown(conn, socket);
    case CMD_READ_HEADER:
      // The buffer is read in place, so it must hold a whole HeaderRequest; bytes a short request
      // did not send are zero.
      return answerHeader(conn, *reinterpret_cast<const HeaderRequest *>(request));
    default:
      return;  // other commands are not answered
  }
}

}  // namespace kav::server
