#include "pixel_cache.h"

#include <cstring>

PixelCache::PixelCache(int width, int height, int bpp)
    : m_width(width),
      m_height(height),
      m_bpp(bpp),
      m_line_pitch(width * 3),
      m_data(nullptr) {
  // An empty view has no image: wxImage refuses a size of zero. The pixels
  // are left as they come: a whole render writes them all.
  if (width > 0 && height > 0 && m_image.Create(width, height, false)) m_data = m_image.GetData();
}

void PixelCache::BlackenUndrawn() {
  if (m_drawn || !m_data) return;
  std::memset(m_data, 0, size_t(m_width) * size_t(m_height) * 3);
  m_drawn = true;
}

wxBitmap &PixelCache::GetBitmap() {
  if (!m_bitmap) m_bitmap.reset(m_image.IsOk() ? new wxBitmap(m_image, -1, 1.0) : new wxBitmap);
  return *m_bitmap;
}
