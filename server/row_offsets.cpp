// Reading the row-offset table that the file's trailer points to.
#include "header_reader.h"

#include <cstdio>
#include <new>

namespace kav::server {

namespace {

// The bytes 0, 0, 1, 2 give 258 on any host, as the shifts and not the memory layout set the
// order.
std::uint32_t bigEndian32(const unsigned char *p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

bool readPair(std::FILE *file, std::uint32_t *first, std::uint32_t *second) {
  unsigned char pair[8];
  if (!file || std::fread(pair, 1, 8, file) != 8) return false;
  *first = bigEndian32(pair);
  *second = bigEndian32(pair + 4);
  return true;
}

bool dimensionInRange(std::int32_t v) { return v >= 0 && v <= kMaxRasterDimension; }

// A chart whose size or table cannot be honoured is answered as one that
// could not be read: zero size and a one-entry table holding 0.
bool refuseRaster(RequestContext &ctx, const char *text) {
  // With height 0 the one-entry table still fits the rule of height + 1 entries.
  ctx.header->width = 0;
  ctx.header->height = 0;
  ctx.rowOffsets.assign(1, 0);
  setLastError(ctx, text);
  return false;
}

}  // namespace

bool readRowOffsets(RequestContext &ctx) {
  if (!ctx.header) return false;
  HeaderRecord &rec = *ctx.header;
  // The sizes come from the header text, and a negative height would become a huge number in the
  // cast to size_t below.
  if (!dimensionInRange(rec.width) || !dimensionInRange(rec.height))
    return refuseRaster(ctx, "pot:  raster size out of range");
  const std::size_t height = static_cast<std::size_t>(rec.height);
  try {
    ctx.rowOffsets.assign(height + 1, 0);
  } catch (const std::bad_alloc &) {
    setLastError(ctx, "pot:  cannot allocate memory");
    return false;
  }
  std::uint32_t a = 0, b = 0;
  if (!ctx.file || std::fseek(ctx.file, -8, SEEK_END) != 0 || !readPair(ctx.file, &a, &b)) {
    setLastError(ctx, "pot:  file read errory");
    return false;
  }
  // The second word of the trailer is the table's offset unless it is 0; the pairs 0, 5000 and
  // 5000, 0 both give 5000.
  const std::uint32_t table = b != 0 ? b : a;
  // Computed in 64 bits so that it cannot wrap. Height 3 needs two pairs, so 16 bytes from the
  // table's start must lie within the file.
  const long long tableEnd = table + 8LL * static_cast<long long>((height + 1) / 2);
  if (tableEnd > ctx.fileSize) return refuseRaster(ctx, "pot:  row table outside the file");
  ctx.rowOffsets[height] = table;
  if (std::fseek(ctx.file, static_cast<long>(table), SEEK_SET) != 0) {
    setLastError(ctx, "pot:  cannot read 8 chars");
    return false;
  }
  // Height 4 fills entries 0 to 3 and leaves the table's offset in entry 4. Height 3 also reads
  // two pairs, and the last value replaces the offset in entry 3. Index k + 1 is at most height,
  // so it stays inside the vector.
  for (std::size_t k = 0; k < height; k += 2) {
    std::uint32_t first = 0, second = 0;
    if (!readPair(ctx.file, &first, &second)) {
      setLastError(ctx, "pot:  cannot read 8 chars");
      return false;
    }
    ctx.rowOffsets[k] = first;
    ctx.rowOffsets[k + 1] = second;
  }
  return true;
}

}  // namespace kav::server
