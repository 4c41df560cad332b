// Turning chart pixels into view pixels: box averaging or fixed-point
// nearest-pixel subsampling when scaling down, pixel replication when
// scaling up.
#pragma once

#include <wx/gdicmn.h>

#include "chart_raster.h"
#include "view_pixels.h"

// Fills the destination rectangle `dest` of the view buffer `out` (rows of
// `stride` pixels) from the chart rectangle `source` shown at `factor` chart
// pixels per view pixel. Magnification steps through the chart by
// `rasterScaleFactor`, the chart's own rounded factor. False when the
// destination would have no pixels or scratch memory cannot be had. Pixels
// take `pixelBytes` each (R, G, B bytes, or a view surface's words); rows
// lie `pitch` bytes apart, stride x pixelBytes when it is 0.
bool RenderScaledRect(ChartRaster &raster, unsigned char *out, const wxRect &source,
                      const wxRect &dest, int stride, double factor, int scaleType,
                      double rasterScaleFactor, size_t pitch = 0,
                      int pixelBytes = kRgbPixelBytes);
