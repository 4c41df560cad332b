// How view pixels lie in memory. A view bitmap is the toolkit's own image
// surface, which paints without conversion: each pixel one native-endian
// 32-bit word 0x00RRGGBB. Buffers of the plug-in's interface keep packed
// R, G, B bytes. Every writer of view pixels goes through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Bytes of one pixel of a view surface, and of packed R, G, B bytes.
constexpr int kSurfacePixelBytes = 4;
constexpr int kRgbPixelBytes = 3;

// The palette's colour, R | G << 8 | B << 16, as a surface holds it.
inline uint32_t surfaceWord(uint32_t colour) {
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// One pixel of `colour` at p, `bytes` per pixel: a surface's word or R, G, B.
inline void putPixel(unsigned char *p, int bytes, uint32_t colour) {
  if (bytes == kSurfacePixelBytes) {
    const uint32_t word = surfaceWord(colour);
    std::memcpy(p, &word, sizeof word);
    return;
  }
  p[0] = colour & 0xFF;
  p[1] = (colour >> 8) & 0xFF;
  p[2] = (colour >> 16) & 0xFF;
}

inline void putRgb(unsigned char *p, int bytes, unsigned r, unsigned g, unsigned b) {
  putPixel(p, bytes, (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}

// Pixels of a view: rows `pitch` bytes apart, `bytesPerPixel` each.
struct ViewTarget {
  unsigned char *out = nullptr;
  size_t pitch = 0;
  int bytesPerPixel = kSurfacePixelBytes;
  unsigned char *row(int y) const { return out + size_t(y) * pitch; }
  unsigned char *pixel(int x, int y) const { return row(y) + size_t(x) * size_t(bytesPerPixel); }
};
