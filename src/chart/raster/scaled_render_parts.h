// The scaler's three ways, each filling the rows of a destination rectangle
// already clipped to the view buffer.
#pragma once

#include <cstddef>

#include <wx/gdicmn.h>

#include "chart_raster.h"
#include "view_pixels.h"

// Rows of `stride` pixels, `pitch` bytes apart, `bytes` per pixel.
struct ScaleTarget {
  unsigned char *out;
  int stride;
  size_t pitch;
  int bytes;
  unsigned char *pixel(int i, int j) const {
    return out + size_t(i) * pitch + size_t(j) * size_t(bytes);
  }
};

// Box averaging of n x n chart pixels, n = max(trunc(factor), 2).
void renderSmooth(ChartRaster &raster, const ScaleTarget &t, const wxRect &S, const wxRect &E,
                  double factor, int destWidth);
