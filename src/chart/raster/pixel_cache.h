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
  // Call after every change of the pixel data: the next GetBitmap makes the
  // bitmap anew.
  void InvalidateBitmap() { m_bitmap_current = false; }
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
  bool copyIntoBitmap(wxBitmap &bitmap) const;

  int m_width;
  int m_height;
  int m_bpp;
  int m_line_pitch;
  int m_bytes_per_pixel = 3;
  wxImage m_image;
  unsigned char *m_data;
  bool m_drawn = false;
  // Kept when the pixels change, and written again by the next GetBitmap
  // unless someone else holds it; then it waits as the spare.
  std::unique_ptr<wxBitmap> m_bitmap;
  std::unique_ptr<wxBitmap> m_spare_bitmap;
  bool m_bitmap_current = false;
};
