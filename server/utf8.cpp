/*
 * Walks the text sequence by sequence: the lead byte gives the length, then the following bytes
 * are checked against it.
 */
#include "utf8.h"

namespace kav::server {

namespace {

int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool secondByteFits(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

}  // namespace

bool isValidUtf8(const char *text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    int len = sequenceLength(*p);
    if (len == 0) return false;
    // A text cut off inside a sequence fails here on its terminating zero, so the later bytes are
    // not read.
    for (int i = 1; i < len; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    if (len > 1 && !secondByteFits(p[0], p[1])) return false;
    p += len;
  }
  return true;
}

}  // namespace kav::server
