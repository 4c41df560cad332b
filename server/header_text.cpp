// Opening the chart file and handing out its header text.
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

constexpr unsigned char kEof = 0x1A;
constexpr std::size_t kBlockSize = 8;

// Only regular files are read: a FIFO or device would block or never end.
std::FILE *openRegularFile(const char *path, long long *size) {
  // O_NONBLOCK lets open return at once on a FIFO without a writer, so that fstat can reject it;
  // the flag is cleared again for a regular file.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE *file = fdopen(fd, "rb");
  // A successful fdopen hands fd to the stream, so it is closed here only on failure.
  if (!file) close(fd);
  *size = st.st_size;
  return file;
}

void openChartFile(RequestContext &ctx) {
  trace("server rbhbl open file: %s\n", ctx.path);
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

// Appends exactly eight bytes or ends the header: a shorter tail at the end of the file counts as
// a read error and its bytes are dropped. The limit is tested first, so the text never grows past
// it.
bool readBlock(RequestContext &ctx) {
  if (ctx.text.size() + kBlockSize > kMaxHeaderTextSize) {
    failHeaderRead(ctx, "gnc:  header text too long");
    return false;
  }
  unsigned char block[kBlockSize];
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
  // A failed read does not advance readPos, so there is nothing to give back then.
  if (!ctx.headerEnded && ctx.readPos > 0) --ctx.readPos;
}

// Stores one byte; false once the line is full (the last byte then becomes
// the terminator and is lost).
bool store(char *line, std::size_t capacity, std::size_t *used, char c) {
  // With a capacity of 4, storing a, b, c and d leaves "abc" and returns false at the d.
  line[(*used)++] = c;
  if (*used < capacity) return true;
  line[capacity - 1] = '\0';
  return false;
}

// After a line break: true when the next physical line continues this one.
bool continuesOnNextLine(RequestContext &ctx) {
  // For CR, LF, two spaces and GD, the caller has taken the CR; d takes the LF, e the first space
  // and the loop the second, and the G is pushed back for readHeaderLine to store after its comma.
  unsigned char d = nextHeaderChar(ctx);
  if (d == '\r') d = nextHeaderChar(ctx);
  if (d != '\n' && d != '\r') pushBack(ctx);
  unsigned char e = nextHeaderChar(ctx);
  if (e != ' ') {
    pushBack(ctx);
    return false;
  }
  unsigned char f;
  do {
    f = nextHeaderChar(ctx);
  } while (f == ' ');
  pushBack(ctx);
  return !ctx.headerEnded;
}

}  // namespace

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
  std::size_t used = 0;
  int count = 0;
  for (;;) {
    unsigned char c = nextHeaderChar(ctx);
    // The flag is tested and not the byte, because a 0 may also come from the file itself.
    if (ctx.headerEnded) break;
    if (c == kEof) {
      // Left unread, so that a further call stops here again and returns 0.
      pushBack(ctx);
      break;
    }
    if (c == '\r' || c == '\n') {
      if (!continuesOnNextLine(ctx)) break;
      if (!store(line, capacity, &used, ',')) return count;
      continue;
    }
    // When the line is full, the rest of its text becomes the line of the next call. Only
    // characters stored here are counted, not the joining commas.
    if (!store(line, capacity, &used, static_cast<char>(c))) return count;
    ++count;
  }
  line[used] = '\0';
  return count;
}

}  // namespace kav::server
