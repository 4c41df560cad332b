// Writes chart files in the ".BAP" layout for tests and tools: header text,
// 0x1A and block padding, the preamble, run-length rows, the row-offset
// table and its trailer. Every layout choice the readers must cope with is
// an option, and the writer reports where it put each part.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bap_rows.h"
#include "header_lines.h"
#include "test_charts.h"

namespace bapfix {

enum class LineEnd { CR, LF, CRLF };

// Where the 0x1A lands in its 8-byte block. An ignored "!" line is added
// before it to move it to the first or the last byte of a block.
enum class EofPlacement { Natural, FirstInBlock, LastInBlock };

// How the file's last 8 bytes point at the row-offset table.
enum class Trailer {
  ZeroThenTable,   // A = 0, B = table offset
  TableThenZero,   // A = table offset, B = 0: the reader takes A
  SharedWithTable  // no own trailer: the table is followed by its 4-byte offset
};

// A palette-index image, row-major, one byte per pixel.
struct IndexImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  IndexImage() = default;
  IndexImage(int w, int h, uint8_t fill = 1)
      : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  uint8_t &at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct BapDraft {
  // Logical header lines in order. A '\n' inside a line is a physical line
  // break: write "KNP/SC=1\n PR=MERCATOR" for a continuation line.
  std::vector<std::string> lines;
  LineEnd lineEnd = LineEnd::CRLF;
  // The last line ends with a line end before the 0x1A.
  bool lineEndBeforeEof = true;
  EofPlacement eof = EofPlacement::Natural;
  // No 0x1A at all: the file is the header text and nothing else.
  bool omitEof = false;

  int bitsPerPixel = 4;
  uint8_t preambleFirst = 0;
  // Second preamble byte when it should differ from bitsPerPixel.
  std::optional<uint8_t> preambleBits;

  IndexImage image;
  RowEncoding rows;                               // for every row
  std::map<int, RowEncoding> rowOptions;          // per row, replaces `rows`
  std::map<int, std::vector<uint8_t>> rawRows;    // row bytes written as given
  bool oneBasedRowNumbers = true;

  Trailer trailer = Trailer::ZeroThenTable;
  // The trailer's two values as given (not with SharedWithTable).
  std::optional<std::pair<uint32_t, uint32_t>> trailerValues;
};

struct BapFile {
  std::vector<uint8_t> bytes;
  uint32_t eofOffset = 0;       // position of the 0x1A
  uint32_t preambleOffset = 0;  // first of the two preamble bytes
  // height + 1 entries as a reader of the table sees them: row k's offset,
  // then the value that closes the last row (the table offset for even
  // heights, the last pair's second value for odd ones; both are the table
  // offset with this writer).
  std::vector<uint32_t> rowOffsets;
  uint32_t tableOffset = 0;
  uint32_t trailerA = 0;
  uint32_t trailerB = 0;
};

// The header text alone, line ends applied, without 0x1A.
std::string headerText(const BapDraft &draft);

BapFile encodeBap(const BapDraft &draft);

// Writes bytes to path; false when the file cannot be written whole.
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

inline bool writeBap(const std::string &path, const BapDraft &draft) {
  return writeFile(path, encodeBap(draft).bytes);
}

}  // namespace bapfix
