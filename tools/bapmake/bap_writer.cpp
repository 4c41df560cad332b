/*
 * Lays out a whole chart file in memory from a draft and notes the offset of each part as it is
 * appended. encodeBap builds the header text first, since its length decides the padding, then
 * adds the preamble, the rows, the offset table and the trailer in that order. Offsets are read
 * from the growing byte vector, so a part must be appended right after its offset is taken.
 * writeFile then puts the bytes on disk unchanged.
 */
#include "bap_writer.h"

#include <cstdio>

namespace bapfix {
namespace {

const char *lineEndText(LineEnd end) {
  switch (end) {
    case LineEnd::CR: return "\r";
    case LineEnd::LF: return "\n";
    case LineEnd::CRLF: return "\r\n";
  }
  return "\r\n";
}

void appendU32(std::vector<uint8_t> &out, uint32_t v) {
  // Most significant byte first, whatever the host's byte order.
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

std::vector<uint8_t> rowBytes(const BapDraft &draft, int row) {
  // Raw bytes win over any options and must bring their own row number and terminator. Otherwise a
  // row's own options replace the draft's general ones whole; the two are not merged.
  auto raw = draft.rawRows.find(row);
  if (raw != draft.rawRows.end()) return raw->second;
  auto custom = draft.rowOptions.find(row);
  const RowEncoding &options = custom != draft.rowOptions.end() ? custom->second : draft.rows;
  const uint8_t *pixels = draft.image.pixels.data() + size_t(row) * size_t(draft.image.width);
  const uint32_t number = uint32_t(row) + (draft.oneBasedRowNumbers ? 1 : 0);
  return encodeRow(pixels, draft.image.width, number, draft.bitsPerPixel, options);
}

}  // namespace

std::string headerText(const BapDraft &draft) {
  const std::string end = lineEndText(draft.lineEnd);
  std::string text;
  for (size_t i = 0; i < draft.lines.size(); ++i) {
    for (char c : draft.lines[i]) {
      if (c == '\n')
        text += end;
      else
        text += c;
    }
    if (i + 1 < draft.lines.size() || draft.lineEndBeforeEof) text += end;
  }
  return text;
}

BapFile encodeBap(const BapDraft &draft) {
  BapFile file;
  std::string text = headerText(draft);
  // Returning here leaves all offsets at 0 and rowOffsets empty.
  if (draft.omitEof) {
    file.bytes.assign(text.begin(), text.end());
    return file;
  }
  if (draft.eof != EofPlacement::Natural) {
    const std::string end = lineEndText(draft.lineEnd);
    // A filler line must start a line of its own.
    if (!draft.lineEndBeforeEof && !text.empty()) text += end;
    // The size modulo 8 before the 0x1A is the byte it lands on. With 20 bytes of text and CRLF,
    // "!" makes 23, so LastInBlock needs no dash and FirstInBlock needs one to reach 24.
    const size_t want = draft.eof == EofPlacement::FirstInBlock ? 0 : 7;
    std::string line = "!";
    while ((text.size() + line.size() + end.size()) % 8 != want) line += '-';
    text += line + end;
  }
  file.bytes.assign(text.begin(), text.end());
  file.eofOffset = uint32_t(file.bytes.size());
  file.bytes.push_back(0x1A);
  while (file.bytes.size() % 8 != 0) file.bytes.push_back(0x00);

  file.preambleOffset = uint32_t(file.bytes.size());
  file.bytes.push_back(draft.preambleFirst);
  file.bytes.push_back(draft.preambleBits ? *draft.preambleBits : uint8_t(draft.bitsPerPixel));

  const int height = draft.image.height;
  for (int row = 0; row < height; ++row) {
    file.rowOffsets.push_back(uint32_t(file.bytes.size()));
    std::vector<uint8_t> bytes = rowBytes(draft, row);
    file.bytes.insert(file.bytes.end(), bytes.begin(), bytes.end());
  }
  file.tableOffset = uint32_t(file.bytes.size());
  // This closing entry marks the end of the last row and is not part of the table, which is why
  // the next loop runs to height and not to the vector's size.
  file.rowOffsets.push_back(file.tableOffset);

  for (int row = 0; row < height; ++row) appendU32(file.bytes, file.rowOffsets[size_t(row)]);
  const bool oddEntries = (height % 2) != 0;
  switch (draft.trailer) {
    case Trailer::ZeroThenTable:
      file.trailerA = 0;
      file.trailerB = file.tableOffset;
      break;
    case Trailer::TableThenZero:
      file.trailerA = file.tableOffset;
      file.trailerB = 0;
      break;
    case Trailer::SharedWithTable:
      // Here the file's last 8 bytes are the last row's offset and the table offset. With no rows
      // there is no such offset, so a zero is written in its place.
      file.trailerA = height > 0 ? file.rowOffsets[size_t(height) - 1] : 0;
      file.trailerB = file.tableOffset;
      break;
  }
  if (draft.trailer == Trailer::SharedWithTable) {
    if (height == 0) appendU32(file.bytes, 0);
    appendU32(file.bytes, file.tableOffset);
  } else {
    // Fills the table up to whole pairs of entries: 3 rows give 4 entries, 16 bytes, before the
    // 8-byte trailer.
    if (oddEntries) appendU32(file.bytes, file.tableOffset);
    if (draft.trailerValues) {
      file.trailerA = draft.trailerValues->first;
      file.trailerB = draft.trailerValues->second;
    }
    appendU32(file.bytes, file.trailerA);
    appendU32(file.bytes, file.trailerB);
  }
  return file;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write. It also
  // flushes, so a disk that fills up late is still reported.
  return std::fclose(f) == 0 && whole;
}

}  // namespace bapfix
