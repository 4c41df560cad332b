/*
 * Fills a run with one packed colour by memset, a pixel loop or copies of a small block, depending
 * on pixel size, colour and length.
 */
#include "pixel_fill.h"

#include <cstring>

namespace {

constexpr int kBlockPixels = 8;
constexpr int kLongRun = 16;

void fillWords(unsigned char *out, int count, uint32_t colour) {
  const uint32_t word = surfaceWord(colour);
  if (word == 0) {
    std::memset(out, 0, size_t(count) * kSurfacePixelBytes);
    return;
  }
  // Copied bytewise, since `out` need not be aligned for a 32-bit word.
  for (int i = 0; i < count; ++i, out += kSurfacePixelBytes) std::memcpy(out, &word, sizeof word);
}

}  // namespace

void fillPixels(unsigned char *out, int count, uint32_t colour, int pixelBytes) {
  if (count <= 0) return;
  // Any other pixel size is written as 3 bytes, R first.
  if (pixelBytes == kSurfacePixelBytes) return fillWords(out, count, colour);
  const size_t bytes = size_t(count) * 3;
  const unsigned char r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  if (r == g && g == b && (r == 0 || r == 0xFF)) {
    std::memset(out, r, bytes);
    return;
  }
  if (count < kLongRun) {
    for (int i = 0; i < count; ++i, out += 3) {
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
    return;
  }
  // Long runs: one 8-pixel block, copied along the run.
  unsigned char block[kBlockPixels * 3];
  for (int i = 0; i < kBlockPixels; ++i) {
    block[i * 3] = r;
    block[i * 3 + 1] = g;
    block[i * 3 + 2] = b;
  }
  size_t done = 0;
  for (; done + sizeof block <= bytes; done += sizeof block) std::memcpy(out + done, block, sizeof block);
  // The rest is shorter than a block and starts on a whole pixel: 20 pixels are 60 bytes, two
  // blocks of 24 and 12 left.
  std::memcpy(out + done, block, bytes - done);
}
