/*
 * Turns a chart draft into a model through a scratch file: the server code parses its header into
 * a context, and the chart header is built from that context and the file's own text. The reply
 * only points into the context, so the context is released after the header is parsed. Model
 * faults are returned to the caller, while failures before that are recorded as test failures
 * without stopping the run.
 */
#include "draft_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "header_reader.h"
#include "request_context.h"

namespace charttest {
namespace {

// The directory is made once per process and the serial number keeps successive charts apart.
std::string scratchPath() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/kav-draft-model-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  static int serial = 0;
  return dir + "/chart" + std::to_string(serial++) + ".BAP";
}

std::string headerText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without a 0x1A byte, find gives npos and the whole file is returned.
  return bytes.substr(0, bytes.find('\x1a'));
}

}  // namespace

DraftModel modelOfDraft(const bapfix::BapDraft &draft, int flags) {
  DraftModel out;
  const std::string path = scratchPath();
  EXPECT_TRUE(bapfix::writeBap(path, draft)) << path;
  kav::server::RequestContext ctx;
  // The server copies a whole wire field: the path goes in one of that size.
  char field[kav::kPathFieldSize] = {};
  // Copying one byte less than the field keeps its last zero as terminator.
  std::strncpy(field, path.c_str(), sizeof field - 1);
  kav::server::setContextPath(ctx, field);
  EXPECT_TRUE(kav::server::parseHeader(ctx)) << path;
  const HeaderReply reply{ctx.header.get(), ctx.palette.data(), ctx.refs.data(), ctx.plys.data()};
  ChartHeader header;
  EXPECT_EQ(HeaderFault::None, parseChartHeader(reply, headerText(path), &header)) << path;
  kav::server::releaseContext(ctx);
  std::remove(path.c_str());
  out.fault = describeChart(header, &out.model);
  if (out.fault == ModelFault::None && flags != 1)
    out.fault = georeferenceChart(&out.model, path,
                                  [&](const std::string &line) { out.log.push_back(line); });
  return out;
}

}  // namespace charttest
