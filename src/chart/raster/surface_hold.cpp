#include "surface_hold.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

std::mutex g_holds_lock;
uint64_t g_clock = 0;

// Never destroyed: holds may end at exit after this file's statics.
std::vector<SurfaceHold *> &holds() {
  static auto *all = new std::vector<SurfaceHold *>;
  return *all;
}

}  // namespace

SurfaceHold::SurfaceHold(int width, int height) : m_width(width), m_height(height) {
  if (width > 0 && height > 0) m_surface = takeViewSurface(width, height);
  std::lock_guard<std::mutex> lock(g_holds_lock);
  holds().push_back(this);
}

SurfaceHold::~SurfaceHold() {
  {
    std::lock_guard<std::mutex> lock(g_holds_lock);
    auto &all = holds();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }
  keepViewSurface(std::move(m_surface));
}

bool SurfaceHold::beginDrawing() {
  m_use.lock();
  const bool kept = !m_lost;
  std::unique_ptr<ViewSurface> fresh;
  if (m_lost && m_width > 0 && m_height > 0) fresh = takeViewSurface(m_width, m_height);
  {
    std::lock_guard<std::mutex> lock(g_holds_lock);
    if (m_lost) {
      m_surface = std::move(fresh);
      m_keepsView = false;
    }
    m_lost = false;
    m_thread = std::this_thread::get_id();
    m_drawn = ++g_clock;
  }
  giveUpOthers();
  return kept;
}

void SurfaceHold::endDrawing() { m_use.unlock(); }

// Beyond the bound, this thread's idle holds give up their surfaces: those
// without a whole view first, then the least recently drawn. Memory for the
// choice that cannot be had leaves them as they are.
void SurfaceHold::giveUpOthers() {
  std::vector<std::unique_ptr<ViewSurface>> given;
  try {
    std::lock_guard<std::mutex> lock(g_holds_lock);
    // Each hold as it stands now: (keeps a whole view, last drawn).
    struct Candidate {
      bool keepsView;
      uint64_t drawn;
      SurfaceHold *hold;
    };
    std::vector<Candidate> mine;
    for (SurfaceHold *hold : holds())
      if (hold != this && hold->m_surface && hold->m_thread == m_thread)
        mine.push_back({hold->m_keepsView.load(), hold->m_drawn, hold});
    if (mine.size() < size_t(kHeldSurfaces)) return;
    std::sort(mine.begin(), mine.end(), [](const Candidate &a, const Candidate &b) {
      if (a.keepsView != b.keepsView) return b.keepsView;
      return a.drawn < b.drawn;
    });
    size_t over = mine.size() - size_t(kHeldSurfaces) + 1;
    given.reserve(over);
    for (const Candidate &c : mine) {
      if (over == 0) break;
      SurfaceHold *hold = c.hold;
      if (!hold->m_use.try_lock()) continue;
      given.push_back(std::move(hold->m_surface));
      hold->m_lost = true;
      hold->m_use.unlock();
      --over;
    }
  } catch (const std::bad_alloc &) {
  }
  for (auto &surface : given) keepViewSurface(std::move(surface));
}
