// Opening the chart file and handing out its header text.
#include "bsb_lines.h"
#include "header_reader.h"
#include "trace.h"
#include "utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

namespace kav::server {

namespace {

// readPreamble rounds readPos up to a multiple of this same 8, so the two must change together.
constexpr std::size_t kBlockSize = 8;

// Only regular files are read: a FIFO or device would block or never end.
std::FILE *openRegularFile(const char *path, long long *size) {
  // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO; the type can only be
  // tested once the descriptor exists.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // Testing the open descriptor rather than the path ensures that the file checked is the file
  // read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE *file = fdopen(fd, "rb");
  // fdopen takes over the descriptor only on success, so a failure has to close it here.
  if (!file) close(fd);
  *size = st.st_size;
  return file;
}

void openChartFile(RequestContext &ctx) {
  trace("server rbhbl open file: %s\n", ctx.path);
  // A malformed path leaves ctx.file null and so ends in the same "cannot open file" error as a
  // missing file.
  if (!isValidUtf8(ctx.path)) {
    trace("MBtoWC conversion error\n");
  } else {
    ctx.file = openRegularFile(ctx.path, &ctx.fileSize);
    trace("Client Request File was %sopened:\"%s\"\n", ctx.file ? "" : "NOT ", ctx.path);
  }
  if (!ctx.file) {
    setLastError(ctx, "server rbhbl:  cannot open file");
    trace("%s\n", ctx.lastError);
  }
}

void failHeaderRead(RequestContext &ctx, const char *text) {
  setLastError(ctx, text);
  std::printf("%s\n", text);
  ctx.headerEnded = true;
}

bool readBlock(RequestContext &ctx) {
  // Tested before the block is added, so the text never grows past the limit.
  if (ctx.text.size() + kBlockSize > kMaxHeaderTextSize) {
    failHeaderRead(ctx, "gnc:  header text too long");
    return false;
  }
  unsigned char block[kBlockSize];
  // Only whole blocks count: in a 20-byte file the third read gets 4 bytes and ends the header as
  // a failure.
  if (!ctx.file || std::fread(block, 1, kBlockSize, ctx.file) != kBlockSize) {
    failHeaderRead(ctx, "gnc:  file read errory");
    return false;
  }
  try {
    ctx.text.insert(ctx.text.end(), block, block + kBlockSize);
  } catch (const std::bad_alloc &) {
    failHeaderRead(ctx, "gnc:  cannot allocate memory");
    return false;
  }
  return true;
}

void pushBack(RequestContext &ctx) {
  // After a failure nextHeaderChar returned 0 without moving readPos, so stepping back would
  // deliver an earlier byte twice.
  if (!ctx.headerEnded && ctx.readPos > 0) --ctx.readPos;
}

// The request's header text as a source of the shared line rules.
struct ContextSource {
  RequestContext &ctx;
  unsigned char next() { return nextHeaderChar(ctx); }
  void back() { pushBack(ctx); }
  bool ended() const { return ctx.headerEnded; }
};

}  // namespace

// Loads a block only when readPos reaches the end of the text. Earlier bytes stay in ctx.text,
// which is what lets pushBack work by moving the index alone.
unsigned char nextHeaderChar(RequestContext &ctx) {
  if (ctx.headerEnded) return 0;
  if (ctx.readPos >= ctx.text.size() && !readBlock(ctx)) return 0;
  return ctx.text[ctx.readPos++];
}

int readHeaderLine(RequestContext &ctx, char *line, std::size_t capacity) {
  if (capacity == 0) return 0;
  line[0] = '\0';
  if (!ctx.file) openChartFile(ctx);
  if (!ctx.file || ctx.headerEnded) return 0;
  ContextSource source{ctx};
  return bsb::readLogicalLine(source, line, capacity);
}

}  // namespace kav::server
