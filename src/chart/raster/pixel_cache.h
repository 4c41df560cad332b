// The last rendering of a view: pixels the size of the view, drawn straight
// into the surface of the bitmap the host gets (ViewTarget's layout). Two bitmaps
// take turns: a frame is drawn into the one the host does not hold, which
// is never one the host kept. Their memory comes from, and goes back to,
// the process's view memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "surface_hold.h"
#include "view_memory.h"

// Runs fill(first, end) over bands that together cover rows [0, rows) once,
// on render threads when the work, in drawn pixels, is worth handing out;
// false when a band failed.
using RowBands =
    std::function<bool(int rows, int64_t pixels, const std::function<bool(int, int)> &fill)>;
bool oneBand(int rows, int64_t pixels, const std::function<bool(int, int)> &fill);

class PixelCache {
 public:
  PixelCache(int width, int height, int bpp);
  ~PixelCache();
  PixelCache(const PixelCache &) = delete;
  PixelCache &operator=(const PixelCache &) = delete;

  // One drawing of the view: its memory is its own throughout. viewKept()
  // is false when another view took the memory since the last drawing: the
  // pixels held are then not this view's, and it is drawn afresh.
  class Drawing {
   public:
    explicit Drawing(PixelCache &cache);
    ~Drawing() { m_cache.m_hold.endDrawing(); }
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;
    bool viewKept() const { return m_kept; }

   private:
    PixelCache &m_cache;
    bool m_kept;
  };

  // The bitmap that shows the pixels.
  wxBitmap &GetBitmap();
  // A view drawn only in parts is black where it was never drawn, never
  // what the memory held before: call before drawing parts, or mark a whole
  // drawing done.
  void BlackenUndrawn(const RowBands &bands = oneBand);
  void MarkDrawn() {
    m_drawn = true;
    m_hold.keepsView(true);
  }

  // Where the caller writes `view` (clipped to the view), the rest of the
  // view kept; no pixels when memory cannot be had.
  ViewTarget drawInto(const wxRect &view, const RowBands &bands = oneBand);
  // Before a whole drawing that writes only `keep`: everything else becomes
  // black, at the cost of what was not black before.
  void blackenOutside(const wxRect &keep, const RowBands &bands = oneBand);
  // Within `within`, everything outside `keep` becomes black.
  void blackenAround(const wxRect &within, const wxRect &keep, const RowBands &bands = oneBand);
  // The view's pixels need not be kept: the next drawing may go into a
  // frame the host does not hold without a copy of them.
  void forgetView(const RowBands &bands = oneBand) {
    m_hold.keepsView(false);
    ownFrame(false, bands);
  }
  // The view moves by (dx, dy) pixels: view pixel (x, y) of `keep` shows
  // what (x + dx, y + dy) showed, in one copy; what lies outside `keep`
  // need not be kept. What came into view is left to be drawn. False, and
  // nothing moved, when there is no view or no memory for the other frame.
  bool scroll(int dx, int dy, const wxRect &keep, const RowBands &bands = oneBand);
  bool scroll(int dx, int dy, const RowBands &bands = oneBand) {
    return scroll(dx, dy, wxRect(0, 0, m_width, m_height), bands);
  }

  // The pixels, rows linePitch() bytes apart, for the caller to write anywhere.
  unsigned char *data();
  int width() const { return m_width; }
  int height() const { return m_height; }
  int bpp() const { return m_bpp; }
  int linePitch() const { return int(m_pitch); }
  int bytesPerPixel() const { return kSurfacePixelBytes; }

 private:
  ViewFrame *ownFrame(bool keepView, const RowBands &bands);
  ViewFrame &freshFrame(int index);
  void copyView(ViewFrame &from, ViewFrame &to, int dx, int dy, const wxRect &keep,
                const RowBands &bands);
  ViewTarget targetOf(ViewFrame &frame);

  int m_width;
  int m_height;
  int m_bpp;
  size_t m_pitch;
  SurfaceHold m_hold;
  std::unique_ptr<wxBitmap> m_empty;
  bool m_drawn = false;
};
