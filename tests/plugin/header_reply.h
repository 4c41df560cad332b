// Builds the bytes of a header reply as the server sends it: the record,
// then each slot and the row-offset table as messages of their own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fake_server.h"
#include "wire_records.h"

// The lists give the record its counts, but nothing ties height to offsets: a height of 2 needs 3
// offsets, filled in by the test.
struct HeaderReplySpec {
  std::vector<std::string> palettes, refs, plys;
  std::int32_t height = 0;
  std::vector<std::uint32_t> offsets;  // height + 1 entries
};

// At most one byte less than the field is copied into a zeroed slot, so longer text is cut and the
// last byte stays zero.
template <typename Slot>
std::string slotBytes(const std::string &text) {
  Slot slot{};
  std::memcpy(slot.text, text.data(), std::min(text.size(), sizeof slot.text - 1));
  return bytesOf(&slot, sizeof slot);
}

inline kav::HeaderRecord headerRecordFor(const HeaderReplySpec &draft) {
  kav::HeaderRecord header{};
  header.width = 10;
  header.height = draft.height;
  header.paletteCount = std::uint32_t(draft.palettes.size());
  header.refCount = std::uint32_t(draft.refs.size());
  header.plyCount = std::uint32_t(draft.plys.size());
  header.bitsPerPixel = 4;
  std::strcpy(header.name, "FAKE CHART");
  return header;
}

// The record is passed separately, so a test can alter it first and send counts or sizes that
// disagree with the messages that follow.
inline std::vector<std::string> replyMessages(const HeaderReplySpec &draft,
                                              const kav::HeaderRecord &header) {
  std::vector<std::string> messages{bytesOf(&header, sizeof header)};
  for (const std::string &p : draft.palettes) messages.push_back(slotBytes<kav::PaletteSlot>(p));
  for (const std::string &r : draft.refs) messages.push_back(slotBytes<kav::RefSlot>(r));
  for (const std::string &p : draft.plys) messages.push_back(slotBytes<kav::PlySlot>(p));
  // Each offset takes 4 bytes, so 3 offsets make one message of 12 bytes, in the machine's own
  // byte order.
  messages.push_back(bytesOf(draft.offsets.data(), draft.offsets.size() * 4));
  return messages;
}

inline std::vector<std::string> replyMessages(const HeaderReplySpec &draft) {
  return replyMessages(draft, headerRecordFor(draft));
}
