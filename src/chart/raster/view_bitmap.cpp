// A view's bitmap whose pixels lie in pages of its own: fresh pages read as
// black, so a new view writes only what it draws and takes page faults only
// for that. The toolkit frees the pages with the bitmap. No huge pages: a
// fresh one costs as much as its 512 small ones at once, drawn or not.
#include <sys/mman.h>

#include "view_memory.h"

#ifdef __WXGTK3__
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

void unmapPixels(guchar *pixels, gpointer bytes) { munmap(pixels, size_t(bytes)); }

wxBitmap *bitmapOnFreshPages(int width, int height) {
  // Rows packed as the scaler writes them.
  const int stride = width * 3;
  const size_t bytes = size_t(stride) * size_t(height);
  void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  GdkPixbuf *pixbuf = gdk_pixbuf_new_from_data(static_cast<guchar *>(p), GDK_COLORSPACE_RGB, FALSE,
                                               8, width, height, stride, unmapPixels,
                                               reinterpret_cast<gpointer>(bytes));
  if (!pixbuf) {
    munmap(p, bytes);
    return nullptr;
  }
  return new wxBitmap(pixbuf);
}

}  // namespace
#endif

wxBitmap *newViewBitmap(int width, int height, bool *black) {
#ifdef __WXGTK3__
  if (wxBitmap *bitmap = bitmapOnFreshPages(width, height)) {
    *black = true;
    return bitmap;
  }
#endif
  *black = false;
  return new wxBitmap(width, height, 24);
}
