#include "view_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Two canvases, each with a view in hand while the next chart opens.
constexpr size_t kKeptSurfaces = 4;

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

void dropIfShared(ViewBitmap &b) {
  if (b.bitmap && !heldHereAlone(*b.bitmap)) b.bitmap.reset();
}

}  // namespace

ViewPages::ViewPages(size_t bytes) : m_bytes(bytes) {
  if (bytes == 0) return;
  void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
  m_data = static_cast<unsigned char *>(p);
}

ViewPages::~ViewPages() {
  if (m_data) munmap(m_data, m_bytes);
}

ViewSurface::ViewSurface(int w, int h)
    : width(w), height(h), pages(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 3) {}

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
  if (!surface || !surface->pages.data()) return;
  dropIfShared(surface->shown);
  dropIfShared(surface->spare);
  std::unique_ptr<ViewSurface> oldest;
  std::lock_guard<std::mutex> lock(g_kept_lock);
  auto &kept = keptSurfaces();
  if (kept.size() >= kKeptSurfaces) {
    oldest = std::move(kept.front());
    kept.erase(kept.begin());
  }
  kept.push_back(std::move(surface));
}
