// A view's bitmap is the toolkit's own image surface (on GTK 3 an RGB24
// cairo surface), written in place by the render threads, so that a paint
// is a copy to the screen with no conversion. Its pixels are reached
// through the surface, never through the toolkit's raw pixel access, which
// would turn it back into a picture the next paint converts again. A fresh
// surface reads as black. Before the first view, the pages of a 1920 x 1080
// view's two frames are made resident (huge pages where the kernel gives
// them, in one call) and kept for it, so that drawing them takes no page
// fault.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "view_memory.h"

#ifndef __WXGTK3__
#error "view bitmaps are written as the GTK 3 toolkit's cairo image surfaces"
#endif
#include <cairo.h>

namespace {

// Before the first view is made, memory is made ready for one of this size,
// the commonest screen's.
constexpr int kFirstViewWidth = 1920, kFirstViewHeight = 1080;
constexpr size_t kHugePage = size_t(2) << 20;

std::atomic<int> g_views_made{0};

// The bitmap's own surface; making it also drops what the toolkit derived
// from earlier pixels. Null for a bitmap without an RGB24 image surface.
cairo_surface_t *imageSurfaceOf(const wxBitmap &bitmap) {
  if (!bitmap.IsOk()) return nullptr;
  cairo_t *cr = bitmap.CairoCreate();
  if (!cr) return nullptr;
  // The bitmap keeps its surface alive after the context goes.
  cairo_surface_t *surface = cairo_get_target(cr);
  cairo_destroy(cr);
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24 ||
      cairo_image_surface_get_width(surface) != bitmap.GetWidth() ||
      cairo_image_surface_get_height(surface) != bitmap.GetHeight())
    return nullptr;
  return surface;
}

// Every whole page of [p, p + bytes) resident: one call where the kernel
// has it, else a write of zero to each, which leaves a fresh surface black.
void makeResident(unsigned char *p, size_t bytes) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(p) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) / page * page;
  if (end <= start) return;
  void *first = reinterpret_cast<void *>(start);
  if (end - start >= kHugePage) madvise(first, end - start, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  if (madvise(first, end - start, MADV_POPULATE_WRITE) == 0) return;
#endif
  auto *bytesAt = static_cast<volatile unsigned char *>(first);
  for (size_t at = 0; at < end - start; at += page) bytesAt[at] = 0;
}

wxBitmap *surfaceBitmap(int width, int height) {
  auto *bitmap = new wxBitmap(width, height, 24);
  if (imageSurfaceOf(*bitmap)) return bitmap;
  delete bitmap;
  return nullptr;
}

}  // namespace

ViewTarget viewPixelsOf(wxBitmap &bitmap) {
  cairo_surface_t *surface = imageSurfaceOf(bitmap);
  if (!surface) return {};
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  if (!data) return {};
  return {data, size_t(cairo_image_surface_get_stride(surface)), kSurfacePixelBytes};
}

void viewPixelsWritten(wxBitmap &bitmap) {
  if (cairo_surface_t *surface = imageSurfaceOf(bitmap)) cairo_surface_mark_dirty(surface);
}

wxBitmap *newViewBitmap(int width, int height) {
  ++g_views_made;
  return surfaceBitmap(width, height);
}

void forgetViewsMade() { g_views_made.store(0); }

// Memory that cannot be had now is left to the first frame.
void prepareViewMemory() {
  if (g_views_made.load() > 0) return;
  try {
    auto surface = std::make_unique<ViewSurface>(kFirstViewWidth, kFirstViewHeight);
    for (ViewFrame &frame : surface->frames) {
      frame.bitmap.reset(surfaceBitmap(kFirstViewWidth, kFirstViewHeight));
      if (!frame.bitmap) return;
      const ViewTarget pixels = viewPixelsOf(*frame.bitmap);
      if (!pixels.out) return;
      makeResident(pixels.out, pixels.pitch * size_t(kFirstViewHeight));
    }
    // Once: of two charts opened together, only the first keeps its frames.
    if (g_views_made.exchange(1) > 0) return;
    keepViewSurface(std::move(surface));
  } catch (const std::bad_alloc &) {
  }
}
