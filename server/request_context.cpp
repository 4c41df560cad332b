/*
 * Sets, records and releases what one header request holds: its path, last error, open file and
 * buffers.
 */
#include "request_context.h"

#include "trace.h"

#include <cstring>

namespace kav::server {

// Closes the file when an exception skips releaseContext; that function sets file to null, so
// nothing is closed twice.
RequestContext::~RequestContext() {
  if (file) std::fclose(file);
}

void setContextPath(RequestContext &ctx, const char *field) {
  // Copies the whole field, so kPathFieldSize bytes must be readable even when the path is short.
  std::memcpy(ctx.path, field, kPathFieldSize);
  ctx.path[kPathFieldSize - 1] = '\0';
}

void setLastError(RequestContext &ctx, const char *text) {
  std::strncpy(ctx.lastError, text, kErrorTextSize - 1);
  ctx.lastError[kErrorTextSize - 1] = '\0';
}

void releaseContext(RequestContext &ctx) {
  trace("fD\n");
  if (ctx.file) std::fclose(ctx.file);
  ctx.file = nullptr;
  ctx.text = {};
  ctx.readPos = 0;
  ctx.palette = {};
  ctx.refs = {};
  ctx.plys = {};
  ctx.header.reset();
  ctx.rowOffsets = {};
}

}  // namespace kav::server
