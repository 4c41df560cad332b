#include "pixel_cache.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include <wx/rawbmp.h>

namespace {

// The bitmap's raw rows hold R, G, B bytes as the image's rows do: then
// they are copied row by row, else the toolkit makes the bitmap.
constexpr bool kRgbBitmapRows = wxNativePixelFormat::SizePixel == 3 &&
                                wxNativePixelFormat::RED == 0 &&
                                wxNativePixelFormat::GREEN == 1 && wxNativePixelFormat::BLUE == 2;

// A copied pixel costs about a sixteenth of a drawn one: the size the
// bands are told of the copies below.
constexpr int64_t kCopiesPerDrawnPixel = 16;

// A bitmap nobody but the cache holds may be written again; one the host
// kept a copy of must keep showing what it showed.
bool heldHereAlone(const wxBitmap &bitmap) {
  const wxObjectRefData *ref = bitmap.GetRefData();
  return ref && ref->GetRefCount() == 1;
}

// Where each row of a move takes its bytes from: rows that keep their
// pixels have no source row; a moved row keeps the |dx| columns it is not given.
struct Move {
  Move(int w, int h, int dx, int dy, bool fromRight, bool below)
      : height(h), ady(std::abs(dy)), fromBelow(below), pitch(size_t(w) * 3),
        bytes(size_t(w - std::abs(dx)) * 3), keptBytes(size_t(std::abs(dx)) * 3),
        fromCol(fromRight ? keptBytes : 0), toCol(fromRight ? 0 : keptBytes),
        keptCol(fromRight ? bytes : 0) {}
  int sourceOf(int r) const {
    const int s = fromBelow ? r + ady : r - ady;
    return s >= 0 && s < height ? s : -1;
  }
  int height, ady;
  bool fromBelow;
  size_t pitch, bytes, keptBytes, fromCol, toCol, keptCol;
};

// Within one buffer every row must be read before it is written, so the
// rows go one after the other, from the side the pixels move towards.
void moveInPlace(unsigned char *data, const Move &m) {
  for (int k = 0; k < m.height - m.ady; k++) {
    const int toRow = m.fromBelow ? k : m.height - 1 - k;
    memmove(data + toRow * m.pitch + m.toCol, data + m.sourceOf(toRow) * m.pitch + m.fromCol,
            m.bytes);
  }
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

int64_t PixelCache::copyWork() const {
  return int64_t(m_width) * m_height / kCopiesPerDrawnPixel;
}

void PixelCache::BlackenUndrawn(RowBands bands) {
  if (m_drawn || !m_data) return;
  const size_t pitch = size_t(m_line_pitch);
  unsigned char *data = m_data;
  const auto blacken = [&](int first, int end) {
    std::memset(data + first * pitch, 0, size_t(end - first) * pitch);
    return true;
  };
  if (!bands(m_height, copyWork(), blacken)) blacken(0, m_height);
  m_drawn = true;
}

// Into the second buffer, which then becomes the image: the rows are then
// independent of each other. Without memory for it, the move is made in place.
void PixelCache::MovePixels(int dx, int dy, bool fromRight, bool fromBelow,
                            RowBands bands) {
  if (!m_data || std::abs(dx) >= m_width || std::abs(dy) >= m_height) return;
  const Move m(m_width, m_height, dx, dy, fromRight, fromBelow);
  if (!m_moved.IsOk() && !m_moved.Create(m_width, m_height, false)) {
    moveInPlace(m_data, m);
    return;
  }
  const unsigned char *from = m_data;
  unsigned char *to = m_moved.GetData();
  const bool moved = bands(m_height, copyWork(), [&](int first, int end) {
    for (int r = first; r < end; ++r) {
      unsigned char *row = to + r * m.pitch;
      const int source = m.sourceOf(r);
      if (source < 0) {
        memcpy(row, from + r * m.pitch, m.pitch);
        continue;
      }
      memcpy(row + m.toCol, from + source * m.pitch + m.fromCol, m.bytes);
      memcpy(row + m.keptCol, from + r * m.pitch + m.keptCol, m.keptBytes);
    }
    return true;
  });
  if (!moved) {
    moveInPlace(m_data, m);
    return;
  }
  std::swap(m_image, m_moved);
  m_data = m_image.GetData();
}

wxBitmap &PixelCache::GetBitmap(RowBands bands) {
  if (m_bitmap && m_bitmap_current) return *m_bitmap;
  if (!m_image.IsOk()) {
    m_bitmap.reset(new wxBitmap);
  } else {
    if (!m_bitmap || !heldHereAlone(*m_bitmap)) m_bitmap.reset(new wxBitmap(m_width, m_height, 24));
    if (!fillBitmap(*m_bitmap, bands)) m_bitmap.reset(new wxBitmap(m_image, -1, 1.0));
  }
  m_bitmap_current = true;
  return *m_bitmap;
}

// The image's rows copied into the bitmap's own, which the toolkit hands
// out on this thread; the bands only write bytes.
bool PixelCache::fillBitmap(wxBitmap &bitmap, RowBands bands) {
  if (!kRgbBitmapRows || !bitmap.IsOk() || bitmap.GetWidth() != m_width ||
      bitmap.GetHeight() != m_height)
    return false;
  wxNativePixelData raw(bitmap);
  if (!raw) return false;
  wxNativePixelData::Iterator origin(raw);
  unsigned char *base = &origin.Red();
  const ptrdiff_t stride = raw.GetRowStride();
  const size_t pitch = size_t(m_line_pitch);
  const unsigned char *from = m_data;
  return bands(m_height, copyWork(), [&](int first, int end) {
    for (int r = first; r < end; ++r) memcpy(base + r * stride, from + r * pitch, pitch);
    return true;
  });
}
