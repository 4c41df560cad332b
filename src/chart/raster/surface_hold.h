// A view's hold on its surface, and the bound on the surfaces held: of the
// views drawn on one thread, only the kHeldSurfaces drawn last hold theirs
// (views that keep no whole view give theirs up first); the others give
// theirs back to the process's view memory, for the next view of that size,
// and draw afresh when they are drawn again. So view memory grows with the
// views a thread draws together (a canvas's charts), not with every chart
// ever drawn. A view is never robbed while it draws, nor by another
// thread's drawing: a bitmap it handed out stays as it was until the next
// drawing on the thread that drew it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "view_memory.h"

// A canvas's whole view and the patches a quilt draws beside it: with
// fewer, a quilt of many charts draws some patches afresh on every pan
// (soak p99 27 ms with two held against 13 ms with six, 170 against
// 230 MiB resident).
constexpr int kHeldSurfaces = 6;

class SurfaceHold {
 public:
  // Takes a kept surface of the size or a new one without bitmaps; none for
  // an empty size or when memory cannot be had.
  SurfaceHold(int width, int height);
  // Keeps the surface for the next view of its size.
  ~SurfaceHold();
  SurfaceHold(const SurfaceHold &) = delete;
  SurfaceHold &operator=(const SurfaceHold &) = delete;

  // Between begin and end the surface is this view's alone. begin returns
  // false when the view lost its surface since its last drawing: it then
  // has another (or none), whose pixels are not its view.
  bool beginDrawing();
  void endDrawing();
  ViewSurface *surface() { return m_surface.get(); }
  // Whether the surface holds a whole view the next drawing may build on;
  // those that do not are given up first.
  void keepsView(bool whole) { m_keepsView = whole; }

 private:
  void giveUpOthers();

  int m_width, m_height;
  std::unique_ptr<ViewSurface> m_surface;
  std::mutex m_use;
  // Written under m_use and the holds' lock, read under either.
  std::thread::id m_thread;
  uint64_t m_drawn = 0;
  std::atomic<bool> m_keepsView{false};
  bool m_lost = false;
};
