// The last rendering of a view: 24-bit R, G, B pixels the size of the view,
// kept in the process's view memory as a ring that a pan turns instead of
// moving, and the bitmap made from it on demand, written only where the
// view changed since that bitmap last showed it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "view_memory.h"

// Runs fill(first, end) over bands that together cover rows [0, rows) once,
// on render threads when the work, in drawn pixels, is worth handing out;
// false when a band failed.
using RowBands =
    std::function<bool(int rows, int64_t pixels, const std::function<bool(int, int)> &fill)>;
bool oneBand(int rows, int64_t pixels, const std::function<bool(int, int)> &fill);

// A part of the view lying in one piece of the buffer: view pixel (i, j) of
// it is at out + ((i + shiftY) x stride + j + shiftX) x 3.
struct ViewPiece {
  wxRect view;
  unsigned char *out;
  int stride;
  int shiftX, shiftY;
};

class PixelCache {
 public:
  PixelCache(int width, int height, int bpp);
  ~PixelCache();
  PixelCache(const PixelCache &) = delete;
  PixelCache &operator=(const PixelCache &) = delete;

  // Made from the pixels when they changed since the last call.
  wxBitmap &GetBitmap(const RowBands &bands = oneBand);
  // Call after every change of the pixel data: the next GetBitmap makes the
  // bitmap anew.
  void InvalidateBitmap() { m_bitmap_current = false; }
  // A view drawn only in parts is black where it was never drawn, never
  // what the memory held before: call before drawing parts, or mark a whole
  // drawing done.
  void BlackenUndrawn(const RowBands &bands = oneBand);
  void MarkDrawn() { m_drawn = true; }

  // Calls draw(piece) for the pieces of `view` (clipped to the view), to be
  // written by the caller.
  void drawInto(const wxRect &view, const std::function<void(const ViewPiece &)> &draw);
  // Before a whole drawing that writes only `keep`: everything else becomes
  // black, at the cost of what was not black before.
  void blackenOutside(const wxRect &keep, const RowBands &bands = oneBand);
  // The view moves by (dx, dy) pixels: view pixel (x, y) shows what (x + dx,
  // y + dy) showed. What came into view is left to be drawn.
  void scroll(int dx, int dy);

  // The pixels in view order, rows packed, for the caller to write anywhere.
  unsigned char *data();
  int width() const { return m_width; }
  int height() const { return m_height; }
  int bpp() const { return m_bpp; }
  int linePitch() const { return m_width * 3; }
  int bytesPerPixel() const { return 3; }

 private:
  unsigned char *base() const { return m_surface ? m_surface->pages.data() : nullptr; }
  void touched(const wxRect &view);
  bool copyIntoBitmap(ViewBitmap &target, const RowBands &bands);
  wxBitmap *bitmapFromImage();
  void unring();

  int m_width;
  int m_height;
  int m_bpp;
  std::unique_ptr<ViewSurface> m_surface;
  std::unique_ptr<wxBitmap> m_fallback;
  bool m_drawn = false;
  bool m_bitmap_current = false;
};
