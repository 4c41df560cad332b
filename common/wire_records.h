// The records that cross the pipe between the plug-in and kavserverd.
// Both ends run on one machine and exchange these in their memory layout,
// so the layout is fixed byte for byte and checked below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kav {

enum Command : std::uint8_t {
  CMD_TEST = 1,
  CMD_SHUTDOWN = 2,
  CMD_READ_HEADER = 4,
};

constexpr std::size_t kRequestSize = 769;     // what the plug-in always sends
constexpr std::size_t kMaxRequestSize = 1024; // the server's request buffer
constexpr std::size_t kPathFieldSize = 256;
constexpr char kDefaultPipeName[] = "mykavpipe";
constexpr char kPipePrefix[] = "\\\\.\\pipe\\";

#pragma pack(push, 1)

struct HeaderRequest {
  std::uint8_t command;
  char reserved_text[256];
  char chart_path[kPathFieldSize];
  char reserved[256];
};

struct HeaderRecord {
  std::int32_t width;
  std::int32_t height;
  std::int32_t du;
  std::int32_t scale;
  float skew;
  char name[128];
  char number[64];
  char soundingDatum[32];
  char depthUnits[32];
  char projection[32];
  char geodeticDatum[32];
  char sourceEdition[8];
  char editionDate[16];
  float projectionParameter;
  float dx;
  float dy;
  std::uint32_t paletteCount;
  std::uint32_t refCount;
  std::uint32_t plyCount;
  std::uint32_t bitsPerPixel;
  float dtmFirst;
  float dtmSecond;
  float cph;
  std::uint8_t reserved[4];
  double wpx[12];
  double wpy[12];
  double pwx[12];
  double pwy[12];
};

struct PaletteSlot {
  char text[32];
};

struct RefSlot {
  char text[64];
};

struct PlySlot {
  char text[64];
};

#pragma pack(pop)

// One entry per row plus the closing entry; little-endian on the wire.
using RowOffsetEntry = std::uint32_t;

static_assert(sizeof(HeaderRequest) == 769, "HeaderRequest is 769 bytes");
static_assert(offsetof(HeaderRequest, reserved_text) == 1, "reserved text at 1");
static_assert(offsetof(HeaderRequest, chart_path) == 257, "chart path at 257");
static_assert(offsetof(HeaderRequest, reserved) == 513, "reserved at 513");

static_assert(sizeof(HeaderRecord) == 792, "HeaderRecord is 792 bytes");
static_assert(offsetof(HeaderRecord, height) == 4, "height");
static_assert(offsetof(HeaderRecord, du) == 8, "du");
static_assert(offsetof(HeaderRecord, scale) == 12, "scale");
static_assert(offsetof(HeaderRecord, skew) == 16, "skew");
static_assert(offsetof(HeaderRecord, name) == 20, "name");
static_assert(offsetof(HeaderRecord, number) == 148, "number");
static_assert(offsetof(HeaderRecord, soundingDatum) == 212, "soundingDatum");
static_assert(offsetof(HeaderRecord, depthUnits) == 244, "depthUnits");
static_assert(offsetof(HeaderRecord, projection) == 276, "projection");
static_assert(offsetof(HeaderRecord, geodeticDatum) == 308, "geodeticDatum");
static_assert(offsetof(HeaderRecord, sourceEdition) == 340, "sourceEdition");
static_assert(offsetof(HeaderRecord, editionDate) == 348, "editionDate");
static_assert(offsetof(HeaderRecord, projectionParameter) == 364, "projectionParameter");
static_assert(offsetof(HeaderRecord, dx) == 368, "dx");
static_assert(offsetof(HeaderRecord, dy) == 372, "dy");
static_assert(offsetof(HeaderRecord, paletteCount) == 376, "paletteCount");
static_assert(offsetof(HeaderRecord, refCount) == 380, "refCount");
static_assert(offsetof(HeaderRecord, plyCount) == 384, "plyCount");
static_assert(offsetof(HeaderRecord, bitsPerPixel) == 388, "bitsPerPixel");
static_assert(offsetof(HeaderRecord, dtmFirst) == 392, "dtmFirst");
static_assert(offsetof(HeaderRecord, dtmSecond) == 396, "dtmSecond");
static_assert(offsetof(HeaderRecord, cph) == 400, "cph");
static_assert(offsetof(HeaderRecord, reserved) == 404, "reserved");
static_assert(offsetof(HeaderRecord, wpx) == 408, "wpx");
static_assert(offsetof(HeaderRecord, wpy) == 504, "wpy");
static_assert(offsetof(HeaderRecord, pwx) == 600, "pwx");
static_assert(offsetof(HeaderRecord, pwy) == 696, "pwy");
static_assert(sizeof(PaletteSlot) == 32, "PaletteSlot is 32 bytes");
static_assert(sizeof(RefSlot) == 64, "RefSlot is 64 bytes");
static_assert(sizeof(PlySlot) == 64, "PlySlot is 64 bytes");

// The largest raster the server reads and the client accepts: counts and
// heights beyond this are treated as a chart that cannot be read.
constexpr std::int32_t kMaxRasterDimension = 1000000;
// The most slots of one kind the server sends for a header; more lines of a
// kind are dropped by the server, and a reply claiming more is refused.
constexpr std::uint32_t kMaxSlotCount = 65536;

}  // namespace kav
