#include "view_memory.h"

#include <mutex>
#include <new>
#include <vector>

namespace {

// Two canvases, each with a view in hand while the next chart opens.
constexpr size_t kKeptSurfaces = 4;

// Spare frames: one for each of two canvases' views, and one more for each.
constexpr size_t kSpareFrames = 4;

std::mutex g_kept_lock;

struct SpareFrame {
  int width, height;
  ViewFrame frame;
};

// Never destroyed, as the kept surfaces.
std::vector<SpareFrame> &spareFrames() {
  static auto *spares = new std::vector<SpareFrame>;
  return *spares;
}

// Never destroyed: the kept bitmaps must not outlive the toolkit at exit.
std::vector<std::unique_ptr<ViewSurface>> &keptSurfaces() {
  static auto *kept = new std::vector<std::unique_ptr<ViewSurface>>;
  return *kept;
}

bool heldHereAlone(const wxBitmap &bitmap) {
  const wxObjectRefData *ref = bitmap.GetRefData();
  return ref && ref->GetRefCount() == 1;
}

}  // namespace

std::unique_ptr<ViewSurface> takeViewSurface(int width, int height) {
  {
    std::lock_guard<std::mutex> lock(g_kept_lock);
    auto &kept = keptSurfaces();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
      if ((*it)->width == width && (*it)->height == height) {
        std::unique_ptr<ViewSurface> surface = std::move(*it);
        kept.erase(std::next(it).base());
        return surface;
      }
  }
  try {
    return std::make_unique<ViewSurface>(width, height);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void keepViewSurface(std::unique_ptr<ViewSurface> surface) {
  if (!surface) return;
  for (ViewFrame &frame : surface->frames)
    if (frame.bitmap && !heldHereAlone(*frame.bitmap)) frame.bitmap.reset();
  if (!surface->frames[surface->current].bitmap) surface->current = 1 - surface->current;
  if (!surface->frames[surface->current].bitmap) return;
  std::unique_ptr<ViewSurface> oldest;
  std::lock_guard<std::mutex> lock(g_kept_lock);
  auto &kept = keptSurfaces();
  if (kept.size() >= kKeptSurfaces) {
    oldest = std::move(kept.front());
    kept.erase(kept.begin());
  }
  kept.push_back(std::move(surface));
}

void keepSpareFrame(int width, int height, ViewFrame frame) {
  if (!frame.bitmap || !heldHereAlone(*frame.bitmap)) return;
  SpareFrame oldest{0, 0, ViewFrame{}};
  std::lock_guard<std::mutex> lock(g_kept_lock);
  auto &spares = spareFrames();
  if (spares.size() >= kSpareFrames) {
    oldest = std::move(spares.front());
    spares.erase(spares.begin());
  }
  spares.push_back(SpareFrame{width, height, std::move(frame)});
}

ViewFrame takeSpareFrame(int width, int height) {
  std::lock_guard<std::mutex> lock(g_kept_lock);
  auto &spares = spareFrames();
  for (auto it = spares.rbegin(); it != spares.rend(); ++it)
    if (it->width == width && it->height == height) {
      ViewFrame frame = std::move(it->frame);
      spares.erase(std::next(it).base());
      return frame;
    }
  return ViewFrame{};
}
