// Reads a chart file's header text and row-offset table into a context.
#pragma once

#include "request_context.h"

#include <cstddef>

#include "bsb_lines.h"

namespace kav::server {

constexpr std::size_t kHeaderLineCapacity = bsb::kLineCapacity;

// Fills the header record and slots from the file named by ctx.path, then
// reads the raster preamble. Fails at once when the path is empty.
bool parseHeader(RequestContext &ctx);
// Fills the row offsets from the table at the file's end; needs the header.
bool readRowOffsets(RequestContext &ctx);
// The next logical header line (continuations joined by commas); returns the
// number of characters stored, 0 at the end of the header.
int readHeaderLine(RequestContext &ctx, char *line, std::size_t capacity);
// The next byte of the header text; 0 after a failure, which ends the header.
unsigned char nextHeaderChar(RequestContext &ctx);

}  // namespace kav::server
