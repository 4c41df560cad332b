// A view's bitmap whose pixels lie in pages of its own: fresh pages read as
// black, so a new view writes only what it draws. The pages of the first
// views are made resident ahead of their frame (huge pages where the kernel
// gives them, in one call), so that drawing them takes no page fault; the
// toolkit frees the pages with the bitmap.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "view_memory.h"

#ifdef __WXGTK3__
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Before the first view is made, memory is made ready for one of this size,
// the commonest screen's.
constexpr int kFirstViewWidth = 1920, kFirstViewHeight = 1080;
// A view's two frames.
constexpr int kReadyBlocks = 2;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

struct Block {
  void *pages = nullptr;
  size_t bytes = 0;
};

std::mutex g_ready_lock;
Block g_ready[kReadyBlocks];
std::atomic<int> g_views_made{0};

// Whole huge pages on their own boundary, the slack around them given back.
Block freshBlock(size_t bytes) {
  const size_t size = roundUp(bytes, kHugePage);
  void *p = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) return {};
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = roundUp(start, kHugePage);
  if (aligned > start) munmap(p, aligned - start);
  const size_t tail = start + size + kHugePage - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void *>(aligned + size), tail);
  return Block{reinterpret_cast<void *>(aligned), size};
}

// Every page resident: one call where the kernel has it, else a write to each.
void makeResident(const Block &block) {
  madvise(block.pages, block.bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  if (madvise(block.pages, block.bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  auto *bytes = static_cast<volatile unsigned char *>(block.pages);
  for (size_t at = 0; at < block.bytes; at += page) bytes[at] = 0;
}

// A ready block of at least `bytes` and less than twice them, else fresh
// pages; ready blocks made for a view of another size go back.
Block takeBlock(size_t bytes) {
  Block taken, unused[kReadyBlocks];
  {
    std::lock_guard<std::mutex> lock(g_ready_lock);
    for (int k = 0; k < kReadyBlocks; ++k) {
      Block &ready = g_ready[k];
      if (!taken.pages && ready.pages && ready.bytes >= bytes && ready.bytes < 2 * bytes + kHugePage)
        taken = ready;
      else if (ready.pages && (ready.bytes < bytes || ready.bytes >= 2 * bytes + kHugePage))
        unused[k] = ready;
      else
        continue;
      ready = Block{};
    }
  }
  for (const Block &block : unused)
    if (block.pages) munmap(block.pages, block.bytes);
  return taken.pages ? taken : freshBlock(bytes);
}

void unmapPixels(guchar *pixels, gpointer bytes) { munmap(pixels, size_t(bytes)); }

wxBitmap *bitmapOnFreshPages(int width, int height) {
  // Rows packed as the scaler writes them.
  const int stride = width * 3;
  const size_t bytes = size_t(stride) * size_t(height);
  ++g_views_made;
  const Block block = takeBlock(bytes);
  if (!block.pages) return nullptr;
  GdkPixbuf *pixbuf = gdk_pixbuf_new_from_data(static_cast<guchar *>(block.pages),
                                               GDK_COLORSPACE_RGB, FALSE, 8, width, height,
                                               stride, unmapPixels,
                                               reinterpret_cast<gpointer>(block.bytes));
  if (!pixbuf) {
    munmap(block.pages, block.bytes);
    return nullptr;
  }
  return new wxBitmap(pixbuf);
}

}  // namespace

void prepareViewMemory() {
  if (g_views_made.load() > 0) return;
  // The toolkit sets up its bitmap types with the first bitmap it makes.
  delete new wxBitmap(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 1, 1));
  const size_t bytes = size_t(kFirstViewWidth) * kFirstViewHeight * 3;
  for (Block &ready : g_ready) {
    {
      std::lock_guard<std::mutex> lock(g_ready_lock);
      if (ready.pages) continue;
    }
    Block block = freshBlock(bytes);
    if (!block.pages) return;
    makeResident(block);
    std::lock_guard<std::mutex> lock(g_ready_lock);
    std::swap(block, ready);
    if (block.pages) munmap(block.pages, block.bytes);
  }
}
#else
void prepareViewMemory() {}
#endif

wxBitmap *newViewBitmap(int width, int height, bool *black) {
#ifdef __WXGTK3__
  if (wxBitmap *bitmap = bitmapOnFreshPages(width, height)) {
    *black = true;
    return bitmap;
  }
#endif
  *black = false;
  return new wxBitmap(width, height, 24);
}
