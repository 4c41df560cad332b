#include "pixel_cache.h"

#include <cstring>
#include <utility>

#include <wx/rawbmp.h>

namespace {

// The bitmap's raw rows hold R, G, B bytes as the image's rows do: then
// they are copied row by row, else the toolkit makes the bitmap.
constexpr bool kRgbBitmapRows = wxNativePixelFormat::SizePixel == 3 &&
                                wxNativePixelFormat::RED == 0 && wxNativePixelFormat::GREEN == 1 &&
                                wxNativePixelFormat::BLUE == 2;

// A bitmap nobody but the cache holds may be written again; one the host
// kept a copy of must keep showing what it showed.
bool heldHereAlone(const wxBitmap &bitmap) {
  const wxObjectRefData *ref = bitmap.GetRefData();
  return ref && ref->GetRefCount() == 1;
}

}  // namespace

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

// A new bitmap costs the toolkit an allocation and a clearing of the whole
// view, a bitmap of an earlier frame only the copy of the pixels. A host
// that keeps each frame's bitmap until it has the next lets go of the one
// before: the two take turns.
wxBitmap &PixelCache::GetBitmap() {
  if (m_bitmap && m_bitmap_current) return *m_bitmap;
  if (!m_image.IsOk()) {
    m_bitmap.reset(new wxBitmap);
  } else {
    if (m_bitmap && !heldHereAlone(*m_bitmap)) std::swap(m_bitmap, m_spare_bitmap);
    if (!m_bitmap || !heldHereAlone(*m_bitmap)) m_bitmap.reset(new wxBitmap(m_width, m_height, 24));
    if (!copyIntoBitmap(*m_bitmap)) m_bitmap.reset(new wxBitmap(m_image, -1, 1.0));
  }
  m_bitmap_current = true;
  return *m_bitmap;
}

// Through the bitmap's raw rows, which may be longer than the image's.
bool PixelCache::copyIntoBitmap(wxBitmap &bitmap) const {
  if (!kRgbBitmapRows || !bitmap.IsOk() || bitmap.GetWidth() != m_width ||
      bitmap.GetHeight() != m_height)
    return false;
  wxNativePixelData raw(bitmap);
  if (!raw) return false;
  wxNativePixelData::Iterator origin(raw);
  unsigned char *row = &origin.Red();
  const size_t pitch = size_t(m_line_pitch);
  for (int r = 0; r < m_height; ++r, row += raw.GetRowStride())
    std::memcpy(row, m_data + r * pitch, pitch);
  return true;
}
