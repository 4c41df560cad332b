// The last rendering of a view: a 24-bit R, G, B image the size of the view,
// and the bitmap made from it on demand.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>

class PixelCache {
 public:
  PixelCache(int width, int height, int bpp);

  // Made from the image when the pixels changed since the last call.
  wxBitmap &GetBitmap();
  // Drops the bitmap; call after every change of the pixel data.
  void InvalidateBitmap() { m_bitmap.reset(); }
  // A view drawn only in parts is black where it was never drawn, never
  // undefined: call before drawing parts, or mark a whole drawing done.
  void BlackenUndrawn();
  void MarkDrawn() { m_drawn = true; }

  unsigned char *data() { return m_data; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  int bpp() const { return m_bpp; }
  int linePitch() const { return m_line_pitch; }
  int bytesPerPixel() const { return m_bytes_per_pixel; }

 private:
  int m_width;
  int m_height;
  int m_bpp;
  int m_line_pitch;
  int m_bytes_per_pixel = 3;
  wxImage m_image;
  unsigned char *m_data;
  bool m_drawn = false;
  std::unique_ptr<wxBitmap> m_bitmap;
};
