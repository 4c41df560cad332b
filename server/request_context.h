// The header reader's state for one header request.
#pragma once

#include "wire_records.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace kav::server {

// The most header text read before the 0x1A: far beyond any real chart,
// small enough that a file without the 0x1A cannot exhaust memory.
constexpr std::size_t kMaxHeaderTextSize = 16 * 1024 * 1024;
constexpr std::size_t kErrorTextSize = 100;

struct RequestContext {
  RequestContext() = default;
  ~RequestContext();
  RequestContext(const RequestContext &) = delete;
  RequestContext &operator=(const RequestContext &) = delete;

  std::FILE *file = nullptr;
  long long fileSize = 0;
  bool headerEnded = false;  // a failed read ends the header text there
  std::vector<unsigned char> text;  // header blocks read so far
  std::uint32_t readPos = 0;
  std::vector<PaletteSlot> palette;
  std::vector<RefSlot> refs;
  std::vector<PlySlot> plys;
  char path[kPathFieldSize] = {};
  std::unique_ptr<HeaderRecord> header;
  std::vector<RowOffsetEntry> rowOffsets;  // empty until readRowOffsets
  char lastError[kErrorTextSize] = {};
};

// Copies a request's path field, keeping it zero-terminated.
void setContextPath(RequestContext &ctx, const char *field);
// Records the text of the request's last failure (cut to 99 bytes).
void setLastError(RequestContext &ctx, const char *text);
// Closes the chart file and frees every buffer ("fD" with tracing on).
void releaseContext(RequestContext &ctx);

}  // namespace kav::server
