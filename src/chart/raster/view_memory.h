// Memory of views that outlives the chart drawing into it: the pixels of a
// view and the bitmaps made from them go back to the process when a chart's
// view cache ends and are handed to the next view cache of that size, so a
// new chart's first frame touches no fresh page. The pixels lie in huge
// pages where the kernel offers them. Along with the memory goes what is
// known of its content, so a new view writes only what differs.
#pragma once

#include <cstddef>
#include <memory>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

// Anonymous pages; fresh ones read as zero, which is black.
class ViewPages {
 public:
  explicit ViewPages(size_t bytes);
  ~ViewPages();
  ViewPages(const ViewPages &) = delete;
  ViewPages &operator=(const ViewPages &) = delete;

  unsigned char *data() const { return m_data; }

 private:
  unsigned char *m_data = nullptr;
  size_t m_bytes = 0;
};

// One bitmap of a view and the part of the view it may not show yet.
struct ViewBitmap {
  std::unique_ptr<wxBitmap> bitmap;
  wxRect stale;
};

struct ViewSurface {
  ViewSurface(int width, int height);

  int width, height;
  ViewPages pages;
  // The buffer is a ring in both directions: view pixel (x, y) lies at
  // buffer pixel ((x + originX) mod width, (y + originY) mod height).
  int originX = 0, originY = 0;
  // In buffer pixels: every pixel outside is black.
  wxRect inked;
  ViewBitmap shown, spare;
};

// A surface of that size the process kept, or a new one; null when the
// memory cannot be had.
std::unique_ptr<ViewSurface> takeViewSurface(int width, int height);
// Keeps the surface for the next view of its size. A bitmap someone else
// still holds is let go of here, never written again.
void keepViewSurface(std::unique_ptr<ViewSurface> surface);
