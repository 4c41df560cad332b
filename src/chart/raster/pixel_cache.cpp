#include "pixel_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/rawbmp.h>

namespace {

// The bitmap's raw rows hold R, G, B bytes as the view's rows do: then
// they are copied row by row, else the toolkit makes the bitmap.
constexpr bool kRgbBitmapRows = wxNativePixelFormat::SizePixel == 3 &&
                                wxNativePixelFormat::RED == 0 && wxNativePixelFormat::GREEN == 1 &&
                                wxNativePixelFormat::BLUE == 2;

// A byte filled or copied costs about a thirtieth of a drawn pixel's work.
constexpr int64_t kBytesPerDrawnPixel = 96;

// A bitmap nobody but the cache holds may be written again; one the host
// kept a copy of must keep showing what it showed.
bool heldHereAlone(const wxBitmap &bitmap) {
  const wxObjectRefData *ref = bitmap.GetRefData();
  return ref && ref->GetRefCount() == 1;
}

void unite(wxRect &into, const wxRect &part) {
  if (part.IsEmpty()) return;
  if (into.IsEmpty())
    into = part;
  else
    into.Union(part);
}

// The parts of `from` outside `keep`: above, below, left and right of it.
std::vector<wxRect> outside(const wxRect &from, const wxRect &keep) {
  std::vector<wxRect> parts;
  const wxRect k = keep.Intersect(from);
  if (k.IsEmpty()) return {from};
  parts.emplace_back(from.x, from.y, from.width, k.y - from.y);
  parts.emplace_back(from.x, k.GetBottom() + 1, from.width, from.GetBottom() - k.GetBottom());
  parts.emplace_back(from.x, k.y, k.x - from.x, k.height);
  parts.emplace_back(k.GetRight() + 1, k.y, from.GetRight() - k.GetRight(), k.height);
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const wxRect &r) { return r.IsEmpty(); }),
              parts.end());
  return parts;
}

}  // namespace

bool oneBand(int rows, int64_t, const std::function<bool(int, int)> &fill) {
  return rows <= 0 || fill(0, rows);
}

PixelCache::PixelCache(int width, int height, int bpp) : m_width(width), m_height(height), m_bpp(bpp) {
  // An empty view has no pixels.
  if (width > 0 && height > 0) m_surface = takeViewSurface(width, height);
  if (m_surface && !m_surface->pages.data()) m_surface.reset();
}

PixelCache::~PixelCache() { keepViewSurface(std::move(m_surface)); }

void PixelCache::touched(const wxRect &view) {
  unite(m_surface->shown.stale, view);
  unite(m_surface->spare.stale, view);
}

void PixelCache::drawInto(const wxRect &view, const std::function<void(const ViewPiece &)> &draw) {
  const wxRect E = view.Intersect(wxRect(0, 0, m_width, m_height));
  if (!m_surface || E.IsEmpty()) return;
  touched(E);
  const int ox = m_surface->originX, oy = m_surface->originY;
  const int cutX = m_width - ox, cutY = m_height - oy;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      const int x0 = col ? std::max(E.x, cutX) : E.x, x1 = col ? E.GetRight() + 1 : std::min(E.GetRight() + 1, cutX);
      const int y0 = row ? std::max(E.y, cutY) : E.y, y1 = row ? E.GetBottom() + 1 : std::min(E.GetBottom() + 1, cutY);
      if (x0 >= x1 || y0 >= y1) continue;
      const ViewPiece piece{wxRect(x0, y0, x1 - x0, y1 - y0), base(), m_width,
                            col ? ox - m_width : ox, row ? oy - m_height : oy};
      unite(m_surface->inked, wxRect(x0 + piece.shiftX, y0 + piece.shiftY, x1 - x0, y1 - y0));
      draw(piece);
    }
}

void PixelCache::blackenOutside(const wxRect &keep, const RowBands &bands) {
  if (!m_surface) return;
  ViewSurface &s = *m_surface;
  if (s.originX || s.originY) {
    // The buffer's pixels stay where they are; the view they make changes.
    s.originX = s.originY = 0;
    touched(wxRect(0, 0, m_width, m_height));
  }
  const wxRect inked = s.inked;
  const std::vector<wxRect> parts = outside(inked, keep);
  touched(inked);
  s.inked = keep.Intersect(inked);
  if (parts.empty()) return;
  const size_t pitch = size_t(m_width) * 3;
  unsigned char *data = base();
  const int64_t bytes = int64_t(inked.width) * inked.height * 3;
  bands(inked.height, bytes / kBytesPerDrawnPixel, [&](int first, int end) {
    for (const wxRect &r : parts)
      for (int y = std::max(r.y, inked.y + first); y < std::min(r.GetBottom() + 1, inked.y + end); ++y)
        std::memset(data + size_t(y) * pitch + size_t(r.x) * 3, 0, size_t(r.width) * 3);
    return true;
  });
}

void PixelCache::BlackenUndrawn(const RowBands &bands) {
  if (m_drawn || !m_surface) return;
  blackenOutside(wxRect(), bands);
  m_drawn = true;
}

void PixelCache::scroll(int dx, int dy) {
  if (!m_surface) return;
  ViewSurface &s = *m_surface;
  s.originX = int(((int64_t(s.originX) + dx) % m_width + m_width) % m_width);
  s.originY = int(((int64_t(s.originY) + dy) % m_height + m_height) % m_height);
  touched(wxRect(0, 0, m_width, m_height));
}

void PixelCache::unring() {
  ViewSurface &s = *m_surface;
  if (!s.originX && !s.originY) return;
  const size_t pitch = size_t(m_width) * 3, ox = size_t(s.originX) * 3;
  const std::vector<unsigned char> ring(base(), base() + pitch * size_t(m_height));
  for (int y = 0; y < m_height; ++y) {
    const unsigned char *from = ring.data() + size_t((y + s.originY) % m_height) * pitch;
    unsigned char *to = base() + size_t(y) * pitch;
    std::memcpy(to, from + ox, pitch - ox);
    std::memcpy(to + pitch - ox, from, ox);
  }
  s.originX = s.originY = 0;
}

unsigned char *PixelCache::data() {
  if (!m_surface) return nullptr;
  unring();
  m_surface->inked = wxRect(0, 0, m_width, m_height);
  touched(m_surface->inked);
  return base();
}

// Through the bitmap's raw rows, which may be longer than the view's; the
// rows are unrolled from the ring on the way.
bool PixelCache::copyIntoBitmap(ViewBitmap &target, const RowBands &bands) {
  wxBitmap &bitmap = *target.bitmap;
  if (!kRgbBitmapRows || !bitmap.IsOk() || bitmap.GetWidth() != m_width ||
      bitmap.GetHeight() != m_height)
    return false;
  wxNativePixelData raw(bitmap);
  if (!raw) return false;
  const wxRect S = target.stale.Intersect(wxRect(0, 0, m_width, m_height));
  target.stale = wxRect();
  if (S.IsEmpty()) return true;
  wxNativePixelData::Iterator origin(raw);
  unsigned char *rows = &origin.Red();
  const size_t rowStride = size_t(raw.GetRowStride()), pitch = size_t(m_width) * 3;
  const int ox = m_surface->originX, oy = m_surface->originY;
  // Columns [S.x, cut) lie at ox + x in the buffer, the rest at ox + x - width.
  const int cut = std::clamp(m_width - ox, S.x, S.GetRight() + 1);
  const unsigned char *data = base();
  return bands(S.height, int64_t(S.width) * S.height * 3 / kBytesPerDrawnPixel, [&](int first, int end) {
    for (int y = S.y + first; y < S.y + end; ++y) {
      const unsigned char *from = data + size_t((y + oy) % m_height) * pitch;
      unsigned char *to = rows + size_t(y) * rowStride;
      std::memcpy(to + size_t(S.x) * 3, from + size_t(S.x + ox) * 3, size_t(cut - S.x) * 3);
      std::memcpy(to + size_t(cut) * 3, from + size_t(cut + ox - m_width) * 3,
                  size_t(S.GetRight() + 1 - cut) * 3);
    }
    return true;
  });
}

wxBitmap *PixelCache::bitmapFromImage() {
  wxImage image(m_width, m_height, false);
  const unsigned char *pixels = data();
  std::memcpy(image.GetData(), pixels, size_t(m_width) * size_t(m_height) * 3);
  return new wxBitmap(image, -1, 1.0);
}

// A new bitmap costs the toolkit an allocation and a clearing of the whole
// view, a kept one only the part of the view that changed since it last
// showed the view. A host that keeps each frame's bitmap until it has the
// next lets go of the one before: the two take turns.
wxBitmap &PixelCache::GetBitmap(const RowBands &bands) {
  if (!m_surface) {
    m_fallback.reset(new wxBitmap);
    return *m_fallback;
  }
  ViewSurface &s = *m_surface;
  if (s.shown.bitmap && m_bitmap_current) return *s.shown.bitmap;
  if (s.shown.bitmap && !heldHereAlone(*s.shown.bitmap)) std::swap(s.shown, s.spare);
  if (!s.shown.bitmap || !heldHereAlone(*s.shown.bitmap)) {
    s.shown.bitmap.reset(new wxBitmap(m_width, m_height, 24));
    s.shown.stale = wxRect(0, 0, m_width, m_height);
  }
  if (!copyIntoBitmap(s.shown, bands)) {
    s.shown.bitmap.reset(bitmapFromImage());
    s.shown.stale = wxRect(0, 0, m_width, m_height);
  }
  m_bitmap_current = true;
  return *s.shown.bitmap;
}
