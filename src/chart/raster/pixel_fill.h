// Writing runs of one colour as R, G, B bytes or as a view surface's words.
#pragma once

#include <cstdint>

#include "view_pixels.h"

// `count` pixels of the packed colour R | G << 8 | B << 16, `bytes` per pixel.
void fillPixels(unsigned char *out, int count, uint32_t colour, int bytes = kRgbPixelBytes);

inline void fillBlack(unsigned char *out, int count, int bytes = kRgbPixelBytes) {
  fillPixels(out, count, 0, bytes);
}

