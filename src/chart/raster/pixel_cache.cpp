#include "pixel_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr size_t kPixelBytes = kSurfacePixelBytes;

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
  if (from.IsEmpty()) return {};
  const wxRect k = keep.Intersect(from);
  if (k.IsEmpty()) return {from};
  std::vector<wxRect> parts = {
      wxRect(from.x, from.y, from.width, k.y - from.y),
      wxRect(from.x, k.GetBottom() + 1, from.width, from.GetBottom() - k.GetBottom()),
      wxRect(from.x, k.y, k.x - from.x, k.height),
      wxRect(k.GetRight() + 1, k.y, from.GetRight() - k.GetRight(), k.height)};
  const auto empty = [](const wxRect &r) { return r.IsEmpty(); };
  parts.erase(std::remove_if(parts.begin(), parts.end(), empty), parts.end());
  return parts;
}

}  // namespace

bool oneBand(int rows, int64_t, const std::function<bool(int, int)> &fill) {
  return rows <= 0 || fill(0, rows);
}

PixelCache::PixelCache(int width, int height, int bpp)
    : m_width(width),
      m_height(height),
      m_bpp(bpp),
      m_pitch(size_t(std::max(width, 0)) * kPixelBytes),
      m_hold(width, height) {}

PixelCache::~PixelCache() = default;

// A surface taken from another view holds its pixels: this view's undrawn
// parts are blackened again.
PixelCache::Drawing::Drawing(PixelCache &cache)
    : m_cache(cache), m_kept(cache.m_hold.beginDrawing()) {
  if (!m_kept) cache.m_drawn = false;
}

ViewTarget PixelCache::targetOf(ViewFrame &frame) {
  if (!frame.bitmap || !frame.bitmap->IsOk() || frame.bitmap->GetWidth() != m_width ||
      frame.bitmap->GetHeight() != m_height)
    return {};
  return viewPixelsOf(*frame.bitmap);
}

ViewFrame &PixelCache::freshFrame(int index) {
  ViewFrame &frame = m_hold.surface()->frames[index];
  frame.bitmap.reset(newViewBitmap(m_width, m_height));
  frame.inked = wxRect();
  return frame;
}

// The frame to write into, the current one unless the host holds it; then
// the other, with the view copied when it is to be kept.
ViewFrame *PixelCache::ownFrame(bool keepView, const RowBands &bands) {
  if (!m_hold.surface()) return nullptr;
  ViewSurface &s = *m_hold.surface();
  ViewFrame &current = s.frames[s.current];
  if (!current.bitmap && !freshFrame(s.current).bitmap) return nullptr;
  if (!heldHereAlone(*current.bitmap)) {
    const int other = 1 - s.current;
    ViewFrame &next = s.frames[other];
    if ((!next.bitmap || !heldHereAlone(*next.bitmap)) && !freshFrame(other).bitmap)
      return nullptr;
    if (keepView) copyView(current, next, 0, 0, wxRect(0, 0, m_width, m_height), bands);
    s.current = other;
  }
  ViewFrame &own = s.frames[s.current];
  return targetOf(own).out ? &own : nullptr;
}

// to(x, y) = from(x + dx, y + dy) wherever that lies in the view and in
// `keep`; only what is not black on both sides is copied. What lies outside
// `keep` stays as `to` had it.
void PixelCache::copyView(ViewFrame &from, ViewFrame &to, int dx, int dy, const wxRect &keep,
                          const RowBands &bands) {
  const wxRect view(0, 0, m_width, m_height);
  const wxRect moved = view.Intersect(wxRect(-dx, -dy, m_width, m_height)).Intersect(keep);
  wxRect shifted = from.inked;
  shifted.Offset(-dx, -dy);
  shifted = shifted.Intersect(moved);
  wxRect copied = shifted;
  unite(copied, to.inked.Intersect(moved));
  wxRect inked = shifted;
  if (moved != view) unite(inked, to.inked);
  to.inked = inked;
  const ViewTarget a = targetOf(from), b = targetOf(to);
  if (copied.IsEmpty() || !a.out || !b.out) return;
  const int64_t bytes = int64_t(copied.width) * copied.height * int64_t(kPixelBytes);
  bands(copied.height, bytes / kBytesPerDrawnPixel, [&](int first, int end) {
    for (int y = copied.y + first; y < copied.y + end; ++y)
      std::memcpy(b.pixel(copied.x, y), a.pixel(copied.x + dx, y + dy),
                  size_t(copied.width) * kPixelBytes);
    return true;
  });
}

ViewTarget PixelCache::drawInto(const wxRect &view, const RowBands &bands) {
  ViewFrame *frame = ownFrame(true, bands);
  if (!frame) return {};
  unite(frame->inked, view.Intersect(wxRect(0, 0, m_width, m_height)));
  const ViewTarget target = targetOf(*frame);
  m_pitch = target.pitch;
  return target;
}

void PixelCache::blackenOutside(const wxRect &keep, const RowBands &bands) {
  ViewFrame *frame = ownFrame(false, bands);
  if (!frame) return;
  const wxRect inked = frame->inked;
  const std::vector<wxRect> parts = outside(inked, keep);
  frame->inked = keep.Intersect(inked);
  const ViewTarget t = targetOf(*frame);
  if (parts.empty() || !t.out) return;
  const int64_t bytes = int64_t(inked.width) * inked.height * int64_t(kPixelBytes);
  bands(inked.height, bytes / kBytesPerDrawnPixel, [&](int first, int end) {
    for (const wxRect &r : parts)
      for (int y = std::max(r.y, inked.y + first); y < std::min(r.GetBottom() + 1, inked.y + end);
           ++y)
        std::memset(t.pixel(r.x, y), 0, size_t(r.width) * kPixelBytes);
    return true;
  });
}

void PixelCache::blackenAround(const wxRect &within, const wxRect &keep, const RowBands &bands) {
  ViewFrame *frame = ownFrame(true, bands);
  if (!frame) return;
  const wxRect inked = within.Intersect(frame->inked);
  const std::vector<wxRect> parts = outside(inked, keep);
  const ViewTarget t = targetOf(*frame);
  if (parts.empty() || !t.out) return;
  for (const wxRect &r : parts)
    for (int y = r.y; y <= r.GetBottom(); ++y)
      std::memset(t.pixel(r.x, y), 0, size_t(r.width) * kPixelBytes);
}

void PixelCache::BlackenUndrawn(const RowBands &bands) {
  m_hold.keepsView(false);
  if (m_drawn || !m_hold.surface()) return;
  blackenOutside(wxRect(), bands);
  m_drawn = true;
}

// Into the other frame, so the copy needs no care for overlap and the
// frame the host may still hold stays as it was.
bool PixelCache::scroll(int dx, int dy, const wxRect &keep, const RowBands &bands) {
  ViewSurface *s = m_hold.surface();
  if (!s || !s->frames[s->current].bitmap) return false;
  const int other = 1 - s->current;
  ViewFrame &next = s->frames[other];
  if ((!next.bitmap || !heldHereAlone(*next.bitmap)) && !freshFrame(other).bitmap) return false;
  copyView(s->frames[s->current], next, dx, dy, keep, bands);
  s->current = other;
  m_hold.keepsView(true);
  return true;
}

unsigned char *PixelCache::data() {
  ViewFrame *frame = ownFrame(true, oneBand);
  if (!frame) return nullptr;
  frame->inked = wxRect(0, 0, m_width, m_height);
  const ViewTarget target = targetOf(*frame);
  m_pitch = target.pitch;
  return target.out;
}

wxBitmap &PixelCache::GetBitmap() {
  ViewSurface *s = m_hold.surface();
  if (s && !s->frames[s->current].bitmap) blackenOutside(wxRect());
  if (!s || !s->frames[s->current].bitmap) {
    m_empty.reset(new wxBitmap);
    return *m_empty;
  }
  wxBitmap &shown = *s->frames[s->current].bitmap;
  viewPixelsWritten(shown);
  return shown;
}
