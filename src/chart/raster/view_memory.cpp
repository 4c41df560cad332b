#include "view_memory.h"

#include <mutex>
#include <new>
#include <vector>

namespace {

// One: the surface a view gave up or left is taken by the next view drawn,
// mostly of the same size; more would be memory held for nobody.
constexpr size_t kKeptSurfaces = 1;

std::mutex g_kept_lock;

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
        // The reverse iterator's base is one past its element, hence the step before erasing.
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
  // If current frame 0 was dropped, frame 1 becomes current; with both gone nothing is kept.
  if (!surface->frames[surface->current].bitmap) surface->current = 1 - surface->current;
  if (!surface->frames[surface->current].bitmap) return;
  // Declared before the lock, so its bitmaps are freed after the lock is released.
  std::unique_ptr<ViewSurface> oldest;
  std::lock_guard<std::mutex> lock(g_kept_lock);
  auto &kept = keptSurfaces();
  if (kept.size() >= kKeptSurfaces) {
    oldest = std::move(kept.front());
    kept.erase(kept.begin());
  }
  kept.push_back(std::move(surface));
}

void releaseViewMemory() {
  std::vector<std::unique_ptr<ViewSurface>> released;
  std::lock_guard<std::mutex> lock(g_kept_lock);
  released.swap(keptSurfaces());
  forgetViewsMade();
}
