// Writing runs of one colour as R, G, B bytes.
#pragma once

#include <cstdint>

// `count` pixels of the packed colour R | G << 8 | B << 16.
void fillPixels(unsigned char *out, int count, uint32_t colour);

inline void fillBlack(unsigned char *out, int count) { fillPixels(out, count, 0); }

// The rectangle (x, y, w, h), clipped to a buffer of `stride` x `height` pixels, made black.
void fillBlackRect(unsigned char *out, int stride, int height, int x, int y, int w, int h);
