// The server's header reader on a whole chart file: header text, palettes,
// REF and PLY lines, preamble, row-offset table and trailer.
#include <cstdint>
#include <cstring>

#include "fuzz_temp.h"
#include "header_reader.h"
#include "request_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string path = fuzz::writeTempFile("chart.BAP", data, size);
  kav::server::RequestContext ctx;
  char field[kav::kPathFieldSize] = {};
  std::strncpy(field, path.c_str(), sizeof field - 1);
  kav::server::setContextPath(ctx, field);
  if (kav::server::parseHeader(ctx)) kav::server::readRowOffsets(ctx);
  kav::server::releaseContext(ctx);
  return 0;
}
