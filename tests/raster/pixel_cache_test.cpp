#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cairo.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include "xvfb_display.h"
#include "pixel_cache.h"

namespace {

// Bitmaps need the GUI toolkit: a private X display and a started wxApp.
class PixelCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_display = std::make_unique<kavtest::XvfbDisplay>();
    if (!s_display->ok()) return;
    setenv("DISPLAY", s_display->name().c_str(), 1);
    wxApp::SetInstance(new wxApp);
    int argc = 1;
    char name[] = "pixel_cache_test";
    char *argv[] = {name, nullptr};
    s_started = wxEntryStart(argc, argv);
  }
  static void TearDownTestSuite() {
    if (s_started) wxEntryCleanup();
    s_started = false;
    s_display.reset();
  }
  void SetUp() override {
    if (!s_started) GTEST_SKIP() << "no X display for bitmaps";
  }
  static std::unique_ptr<kavtest::XvfbDisplay> s_display;
  static bool s_started;
};
std::unique_ptr<kavtest::XvfbDisplay> PixelCacheTest::s_display;
bool PixelCacheTest::s_started = false;

// A pixel as a GTK RGB24 cairo surface holds it: one native-endian word
// 0x00RRGGBB.
void setPixel(PixelCache &cache, int x, int y, unsigned char r, unsigned char g, unsigned char b) {
  unsigned char *p = cache.data() + y * cache.linePitch() + x * cache.bytesPerPixel();
  const uint32_t word = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  std::memcpy(p, &word, sizeof word);
}

// Every pixel different: R and G from its place, B from both.
void fillDistinct(PixelCache &cache, int seed) {
  for (int y = 0; y < cache.height(); ++y)
    for (int x = 0; x < cache.width(); ++x)
      setPixel(cache, x, y, (x * 7 + seed) & 0xFF, (y * 11 + seed) & 0xFF, (x ^ y) + seed);
}

// The view's pixels as R, G, B bytes, row after row.
std::vector<unsigned char> pixelsOf(PixelCache &cache) {
  const unsigned char *data = cache.data();
  std::vector<unsigned char> rgb;
  for (int y = 0; y < cache.height(); ++y)
    for (int x = 0; x < cache.width(); ++x) {
      uint32_t word;
      std::memcpy(&word, data + y * cache.linePitch() + x * cache.bytesPerPixel(), sizeof word);
      rgb.insert(rgb.end(), {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)});
    }
  return rgb;
}

std::vector<unsigned char> imageBytes(const wxImage &image) {
  const unsigned char *data = image.GetData();
  return std::vector<unsigned char>(data, data + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

}  // namespace

TEST_F(PixelCacheTest, LayoutIsTheSurfacesWords) {
  PixelCache cache(7, 3, 24);
  EXPECT_EQ(cache.width(), 7);
  EXPECT_EQ(cache.height(), 3);
  EXPECT_EQ(cache.bpp(), 24);
  ASSERT_NE(cache.data(), nullptr);
  EXPECT_EQ(cache.bytesPerPixel(), 4);
  EXPECT_GE(cache.linePitch(), 28);
}

// The pixels are the bitmap's own: one bitmap object that shows every change.
TEST_F(PixelCacheTest, TheBitmapShowsThePixelsAsTheyAreWritten) {
  PixelCache cache(4, 2, 24);
  std::memset(cache.data(), 0, size_t(cache.linePitch()) * 2);
  setPixel(cache, 3, 1, 200, 100, 50);
  wxBitmap &first = cache.GetBitmap();
  ASSERT_TRUE(first.IsOk());
  EXPECT_EQ(first.GetWidth(), 4);
  EXPECT_EQ(first.GetHeight(), 2);
  wxImage shown = first.ConvertToImage();
  EXPECT_EQ(shown.GetRed(3, 1), 200);
  EXPECT_EQ(shown.GetGreen(3, 1), 100);
  EXPECT_EQ(shown.GetBlue(3, 1), 50);
  EXPECT_EQ(&cache.GetBitmap(), &first);

  setPixel(cache, 0, 0, 9, 8, 7);
  shown = cache.GetBitmap().ConvertToImage();
  EXPECT_EQ(shown.GetRed(0, 0), 9);
  EXPECT_EQ(shown.GetGreen(0, 0), 8);
  EXPECT_EQ(shown.GetBlue(0, 0), 7);
  EXPECT_EQ(shown.GetRed(3, 1), 200);
}

TEST_F(PixelCacheTest, EmptyViewHasNoPixelsAndAnEmptyBitmap) {
  for (const auto &size : {std::pair<int, int>{0, 0}, {0, 5}, {5, 0}}) {
    PixelCache cache(size.first, size.second, 24);
    EXPECT_EQ(cache.data(), nullptr);
    EXPECT_FALSE(cache.GetBitmap().IsOk());
  }
}

// A view drawn only in parts is black where nothing was drawn; pixels of a
// whole drawing are left alone.
TEST_F(PixelCacheTest, UndrawnPixelsAreBlackenedOnceAndDrawnOnesKept) {
  PixelCache cache(5, 4, 24);
  std::memset(cache.data(), 0x77, size_t(cache.linePitch()) * 4);
  cache.BlackenUndrawn();
  const std::vector<unsigned char> black(5 * 4 * 3, 0);
  EXPECT_TRUE(pixelsOf(cache) == black);
  setPixel(cache, 2, 2, 1, 2, 3);
  cache.BlackenUndrawn();
  EXPECT_EQ(pixelsOf(cache)[(2 * 5 + 2) * 3], 1);

  PixelCache whole(3, 3, 24);
  std::memset(whole.data(), 0x42, size_t(whole.linePitch()) * 3);
  whole.MarkDrawn();
  whole.BlackenUndrawn();
  EXPECT_EQ(pixelsOf(whole)[0], 0x42);
}

// Widths whose rows the toolkit would pad and ones it would not: the bitmap
// shows the pixels, written once and again, and is the bitmap the toolkit
// makes of an image of them in all else.
TEST_F(PixelCacheTest, TheBitmapShowsTheImageWhateverItsRowPadding) {
  for (int w : {1, 4, 5, 7, 301}) {
    PixelCache cache(w, 9, 24);
    for (int seed : {w, w + 50}) {
      fillDistinct(cache, seed);
      const wxBitmap &bitmap = cache.GetBitmap();
      ASSERT_TRUE(bitmap.IsOk()) << w;
      EXPECT_TRUE(imageBytes(bitmap.ConvertToImage()) == pixelsOf(cache)) << w;
      std::vector<unsigned char> rgb = pixelsOf(cache);
      const wxImage image(w, 9, rgb.data(), true);
      const wxBitmap made(image, -1, 1.0);
      EXPECT_EQ(bitmap.GetWidth(), made.GetWidth());
      EXPECT_EQ(bitmap.GetHeight(), made.GetHeight());
      EXPECT_EQ(bitmap.GetDepth(), made.GetDepth()) << w;
      EXPECT_EQ(bitmap.HasAlpha(), made.HasAlpha()) << w;
      EXPECT_EQ(bitmap.GetMask() == nullptr, made.GetMask() == nullptr) << w;
      EXPECT_EQ(bitmap.GetScaleFactor(), made.GetScaleFactor()) << w;
    }
  }
}

// The host may keep the bitmap it was given, or draw it and let go: a kept
// one goes on showing its pixels after the view changes, and a drawn one
// that is written again shows the new pixels when drawn again.
TEST_F(PixelCacheTest, ABitmapTheHostKeptKeepsItsPixelsAndADrawnOneShowsTheNewOnes) {
  PixelCache cache(6, 5, 24);
  fillDistinct(cache, 3);
  const std::vector<unsigned char> before = pixelsOf(cache);
  const wxBitmap kept = cache.GetBitmap();
  fillDistinct(cache, 90);
  EXPECT_TRUE(imageBytes(cache.GetBitmap().ConvertToImage()) == pixelsOf(cache));
  EXPECT_TRUE(imageBytes(kept.ConvertToImage()) == before);

  wxBitmap screen(6, 5, 24);
  auto drawn = [&] {
    wxMemoryDC dc(screen);
    dc.DrawBitmap(cache.GetBitmap(), 0, 0);
    dc.SelectObject(wxNullBitmap);
    return imageBytes(screen.ConvertToImage());
  };
  EXPECT_TRUE(drawn() == pixelsOf(cache));
  for (int seed : {17, 200}) {
    fillDistinct(cache, seed);
    EXPECT_TRUE(drawn() == pixelsOf(cache)) << seed;
  }
}

// A pan while the host still holds the bitmaps it was given, as it does
// while it paints one and keeps the last: each held bitmap keeps the pixels
// it had when handed over, and the moved view shows what lay (dx, dy) away
// in the view before it.
TEST_F(PixelCacheTest, PansLeaveTheBitmapsTheHostStillHoldsAsTheyWere) {
  constexpr int w = 9, h = 7;
  PixelCache cache(w, h, 24);
  fillDistinct(cache, 5);
  std::vector<wxBitmap> held = {cache.GetBitmap()};
  std::vector<std::vector<unsigned char>> handed = {imageBytes(held[0].ConvertToImage())};
  const std::pair<int, int> pans[] = {{2, 1}, {-3, 0}, {0, -2}, {1, 1}, {-1, 2}};
  int seed = 5;
  for (const auto &[dx, dy] : pans) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    cache.scroll(dx, dy);
    const std::vector<unsigned char> moved = imageBytes(cache.GetBitmap().ConvertToImage());
    const std::vector<unsigned char> &before = handed.back();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) continue;
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(moved[(size_t(y) * w + x) * 3 + c],
                    before[(size_t(y + dy) * w + x + dx) * 3 + c])
              << x << "," << y;
      }
    // What came into view is drawn, over the whole view here.
    fillDistinct(cache, seed += 40);
    held.push_back(cache.GetBitmap());
    handed.push_back(imageBytes(held.back().ConvertToImage()));
    for (size_t k = 0; k < held.size(); ++k)
      EXPECT_TRUE(imageBytes(held[k].ConvertToImage()) == handed[k]) << "bitmap " << k;
  }
}

namespace {

// A mark on a bitmap's surface that counts the surface's end.
const cairo_user_data_key_t kMarkKey{};

cairo_surface_t *surfaceOf(const wxBitmap &bitmap) {
  cairo_t *cr = bitmap.CairoCreate();
  cairo_surface_t *surface = cairo_get_target(cr);
  cairo_destroy(cr);
  return surface;
}

void markSurface(const wxBitmap &bitmap, int *ended) {
  cairo_surface_set_user_data(surfaceOf(bitmap), &kMarkKey, ended,
                              [](void *count) { ++*static_cast<int *>(count); });
}

bool marked(const wxBitmap &bitmap) {
  return cairo_surface_get_user_data(surfaceOf(bitmap), &kMarkKey) != nullptr;
}

}  // namespace

// A view that ends keeps its surface for the next view of its size, until
// the plug-in lets go of all view memory: then the surface ends, and the
// next view has a new one.
TEST_F(PixelCacheTest, KeptSurfacesLiveUntilViewMemoryIsReleased) {
  constexpr int w = 31, h = 17;
  int ended = 0;
  {
    PixelCache cache(w, h, 24);
    fillDistinct(cache, 1);
    markSurface(cache.GetBitmap(), &ended);
  }
  EXPECT_EQ(ended, 0);
  {
    PixelCache again(w, h, 24);
    fillDistinct(again, 2);
    EXPECT_TRUE(marked(again.GetBitmap()));
  }
  EXPECT_EQ(ended, 0);
  releaseViewMemory();
  EXPECT_EQ(ended, 1);
  PixelCache fresh(w, h, 24);
  fillDistinct(fresh, 3);
  EXPECT_FALSE(marked(fresh.GetBitmap()));
}

// A plug-in loaded again after its view memory was released prepares the
// first view's frames as a fresh process does.
TEST_F(PixelCacheTest, ReleasedViewMemoryIsPreparedAgainForTheNextFirstView) {
  {
    PixelCache earlier(31, 17, 24);
    fillDistinct(earlier, 1);
  }
  releaseViewMemory();
  prepareViewMemory();
  const std::unique_ptr<ViewSurface> prepared = takeViewSurface(1920, 1080);
  ASSERT_NE(prepared, nullptr);
  EXPECT_NE(prepared->frames[0].bitmap, nullptr);
  EXPECT_NE(prepared->frames[1].bitmap, nullptr);
  releaseViewMemory();
}

namespace {

// A whole drawing of distinct pixels, as a chart's full view makes it.
void drawWhole(PixelCache &cache, int seed) {
  const PixelCache::Drawing drawing(cache);
  fillDistinct(cache, seed);
  cache.MarkDrawn();
}

// A drawing of the view's top-left pixel alone, as a small patch makes it.
void drawCorner(PixelCache &cache) {
  const PixelCache::Drawing drawing(cache);
  cache.BlackenUndrawn();
  const ViewTarget t = cache.drawInto(wxRect(0, 0, 1, 1));
  ASSERT_NE(t.out, nullptr);
  const uint32_t white = 0xFFFFFF;
  std::memcpy(t.pixel(0, 0), &white, sizeof white);
}

// Drawn again whole: whether the view's memory was still its own.
bool keptView(PixelCache &cache) {
  const PixelCache::Drawing drawing(cache);
  cache.MarkDrawn();
  return drawing.viewKept();
}

}  // namespace

// Of the views drawn on one thread, those drawn last keep their memory; one
// drawn before them gives it up, and is told so when it is drawn again.
TEST_F(PixelCacheTest, ViewsBeyondTheBoundGiveUpTheirMemoryLeastRecentlyDrawnFirst) {
  std::vector<std::unique_ptr<PixelCache>> caches;
  for (int k = 0; k < kHeldSurfaces + 2; ++k) {
    caches.push_back(std::make_unique<PixelCache>(12, 8, 24));
    drawWhole(*caches.back(), k);
  }
  for (int k = kHeldSurfaces + 1; k >= 2; --k) EXPECT_TRUE(keptView(*caches[size_t(k)])) << k;
  EXPECT_FALSE(keptView(*caches[0]));
  EXPECT_FALSE(keptView(*caches[1]));
  // Those two, drawn last, keep what they took: the memory of the views
  // drawn longest before them.
  EXPECT_TRUE(keptView(*caches[1]));
  EXPECT_TRUE(keptView(*caches[0]));
  EXPECT_FALSE(keptView(*caches[size_t(kHeldSurfaces + 1)]));
}

// Views drawn only in part are given up before a whole view is, however
// long ago the whole one was drawn.
TEST_F(PixelCacheTest, AWholeViewIsKeptLongerThanViewsDrawnInPart) {
  PixelCache whole(12, 8, 24);
  drawWhole(whole, 1);
  std::vector<std::unique_ptr<PixelCache>> parts;
  for (int k = 0; k < kHeldSurfaces; ++k) {
    parts.push_back(std::make_unique<PixelCache>(12, 8, 24));
    drawCorner(*parts.back());
  }
  EXPECT_FALSE(keptView(*parts[0]));
  EXPECT_TRUE(keptView(whole));
}

// A view that lost its memory to others of its size and is then drawn in
// part shows none of their pixels: black wherever it did not draw.
TEST_F(PixelCacheTest, AViewDrawnInPartAfterLosingItsMemoryShowsNoPixelOfAnother) {
  std::vector<std::unique_ptr<PixelCache>> caches;
  for (int k = 0; k < kHeldSurfaces + 1; ++k) {
    caches.push_back(std::make_unique<PixelCache>(12, 8, 24));
    drawCorner(*caches.back());
  }
  // Every other view now draws whole views, then goes: its memory is kept
  // for the next view of the size.
  for (size_t k = 1; k < caches.size(); ++k) drawWhole(*caches[k], int(k) * 30);
  caches.resize(1);
  drawCorner(*caches[0]);
  std::vector<unsigned char> expected(12 * 8 * 3, 0);
  expected[0] = expected[1] = expected[2] = 0xFF;
  EXPECT_TRUE(imageBytes(caches[0]->GetBitmap().ConvertToImage()) == expected);
}

// Another thread's drawings never take the memory of a view this thread
// drew: the bitmap it handed out stays as it was.
TEST_F(PixelCacheTest, ViewsDrawnOnAnotherThreadKeepTheirMemory) {
  PixelCache mine(12, 8, 24);
  drawWhole(mine, 7);
  const std::vector<unsigned char> shown = imageBytes(mine.GetBitmap().ConvertToImage());
  std::thread other([] {
    std::vector<std::unique_ptr<PixelCache>> caches;
    for (int k = 0; k < kHeldSurfaces + 2; ++k) {
      caches.push_back(std::make_unique<PixelCache>(12, 8, 24));
      drawWhole(*caches.back(), 50 + k);
    }
  });
  other.join();
  ASSERT_TRUE(mine.GetBitmap().IsOk());
  EXPECT_TRUE(imageBytes(mine.GetBitmap().ConvertToImage()) == shown);
  EXPECT_TRUE(keptView(mine));
}
