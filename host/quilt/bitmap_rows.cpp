/*
 * Borrows the cairo image behind a bitmap for the object's lifetime. The constructor takes a
 * reference and records the layout; the destructor reports changed pixels and gives the reference
 * back. Each early return leaves the base null, so ok() is false.
 */
#include "bitmap_rows.h"

#ifndef __WXGTK3__
#error "bitmap pixels are read as the GTK 3 toolkit's cairo image surfaces"
#endif
#include <cairo.h>

namespace kavhost {

namespace {

// An RGB24 pixel is one native-endian word 0x00RRGGBB.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace

BitmapRows::BitmapRows(wxBitmap &bitmap) {
  if (!bitmap.IsOk()) return;
  // Making a context also drops what the toolkit derived from earlier pixels.
  cairo_t *cr = bitmap.CairoCreate();
  if (!cr) return;
  // The context owns its target, so a reference of our own keeps the surface alive past
  // cairo_destroy.
  cairo_surface_t *surface = cairo_surface_reference(cairo_get_target(cr));
  cairo_destroy(cr);
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) {
    cairo_surface_destroy(surface);
    return;
  }
  // Pending cairo drawing must reach memory before the bytes are touched directly.
  cairo_surface_flush(surface);
  m_surface = surface;
  m_base = cairo_image_surface_get_data(surface);
  m_stride = cairo_image_surface_get_stride(surface);
  m_size = wxSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
  m_bytesPerPixel = 4;
  // Little-endian memory holds 0x00RRGGBB as blue, green, red, unused, so red is at 2; big-endian
  // puts the unused byte first.
  m_red = kLittleEndian ? 2 : 1;
  m_green = kLittleEndian ? 1 : 2;
  m_blue = kLittleEndian ? 0 : 3;
}

BitmapRows::~BitmapRows() {
  if (!m_surface) return;
  cairo_surface_mark_dirty(m_surface);
  cairo_surface_destroy(m_surface);
}

}  // namespace kavhost
