#include "pixel_cache.h"

#include <cstdlib>

PixelCache::PixelCache(int width, int height, int bpp)
    : m_width(width),
      m_height(height),
      m_bpp(bpp),
      m_line_pitch(width * 3),
      m_data(nullptr) {
  // An empty view has no image: wxImage refuses a size of zero. A view that
  // is only partly drawn (by a region) is black elsewhere, never undefined:
  // the image takes zeroed memory, which the system hands out without
  // writing it first.
  if (width <= 0 || height <= 0) return;
  auto *zeroed = static_cast<unsigned char *>(calloc(size_t(width) * size_t(height), 3));
  if (zeroed && m_image.Create(width, height, zeroed, false)) m_data = m_image.GetData();
}

wxBitmap &PixelCache::GetBitmap() {
  if (!m_bitmap) m_bitmap.reset(m_image.IsOk() ? new wxBitmap(m_image, -1, 1.0) : new wxBitmap);
  return *m_bitmap;
}
