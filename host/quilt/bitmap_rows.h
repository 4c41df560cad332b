// The pixels of a bitmap in place, row by row, without a copy of the picture:
// every host loop over a bitmap's pixels steps by this class's stride and
// bytes per pixel, so the bitmap's layout is known in one place. The pixels
// are the toolkit's own surface (on GTK 3 an RGB24 cairo image surface),
// reached without turning it into another picture the next paint converts.
#pragma once

#include <cstddef>

#include <wx/bitmap.h>

typedef struct _cairo_surface cairo_surface_t;

namespace kavhost {

class BitmapRows {
 public:
  // The bitmap's pixels, shared with it; ok() is false when it has none.
  explicit BitmapRows(wxBitmap &bitmap);
  // Tells the toolkit the pixels may have changed, before the bitmap is painted.
  ~BitmapRows();
  BitmapRows(const BitmapRows &) = delete;
  BitmapRows &operator=(const BitmapRows &) = delete;

  bool ok() const { return m_base != nullptr; }
  unsigned char *row(int y) { return m_base + std::ptrdiff_t(y) * m_stride; }
  const unsigned char *row(int y) const { return m_base + std::ptrdiff_t(y) * m_stride; }
  unsigned char *pixel(int x, int y) { return row(y) + std::size_t(x) * m_bytesPerPixel; }
  const unsigned char *pixel(int x, int y) const {
    return row(y) + std::size_t(x) * m_bytesPerPixel;
  }
  // Bytes from one row to the next, padding included.
  std::ptrdiff_t stride() const { return m_stride; }
  int bytesPerPixel() const { return m_bytesPerPixel; }
  // The offsets of red, green and blue within a pixel.
  int red() const { return m_red; }
  int green() const { return m_green; }
  int blue() const { return m_blue; }
  wxSize size() const { return m_size; }

 private:
  cairo_surface_t *m_surface = nullptr;
  unsigned char *m_base = nullptr;
  std::ptrdiff_t m_stride = 0;
  int m_bytesPerPixel = 0;
  int m_red = 0, m_green = 0, m_blue = 0;
  wxSize m_size;
};

}  // namespace kavhost
