// The last rendering of a view: a 24-bit R, G, B image the size of the view,
// and the bitmap made from it on demand.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "row_bands.h"

class PixelCache {
 public:
  PixelCache(int width, int height, int bpp);

  // Made from the image when the pixels changed since the last call, its
  // rows written by `bands`.
  wxBitmap &GetBitmap(RowBands bands = oneBand);
  // Call after every change of the pixel data: the next GetBitmap makes the
  // bitmap anew.
  void InvalidateBitmap() { m_bitmap_current = false; }
  // A view drawn only in parts is black where it was never drawn, never
  // undefined: call before drawing parts, or mark a whole drawing done.
  void BlackenUndrawn(RowBands bands = oneBand);
  void MarkDrawn() { m_drawn = true; }

  // Moves the pixels by (dx, dy): the (width - |dx|) x (height - |dy|)
  // pixels taken from column |dx| (fromRight) or 0 and row |dy| (fromBelow)
  // or 0 are put at column 0 or |dx| and row 0 or |dy|; every other pixel
  // keeps its value. The rows are written by `bands`.
  void MovePixels(int dx, int dy, bool fromRight, bool fromBelow, RowBands bands = oneBand);

  unsigned char *data() { return m_data; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  int bpp() const { return m_bpp; }
  int linePitch() const { return m_line_pitch; }
  int bytesPerPixel() const { return m_bytes_per_pixel; }

 private:
  bool fillBitmap(wxBitmap &bitmap, RowBands bands);
  // What writing every pixel once costs, in drawn pixels.
  int64_t copyWork() const;

  int m_width;
  int m_height;
  int m_bpp;
  int m_line_pitch;
  int m_bytes_per_pixel = 3;
  wxImage m_image;
  // What a move writes into before it becomes the image; made on the first move.
  wxImage m_moved;
  unsigned char *m_data;
  bool m_drawn = false;
  // Kept when the pixels change, and written again by the next GetBitmap
  // unless someone else holds it.
  std::unique_ptr<wxBitmap> m_bitmap;
  bool m_bitmap_current = false;
};
