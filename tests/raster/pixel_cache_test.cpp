#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <wx/app.h>
#include <wx/init.h>

#include "../shopgui/xvfb_display.h"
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

void setPixel(PixelCache &cache, int x, int y, unsigned char r, unsigned char g, unsigned char b) {
  unsigned char *p = cache.data() + y * cache.linePitch() + x * cache.bytesPerPixel();
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

}  // namespace

TEST_F(PixelCacheTest, LayoutIsPackedRgbRows) {
  PixelCache cache(7, 3, 24);
  EXPECT_EQ(cache.width(), 7);
  EXPECT_EQ(cache.height(), 3);
  EXPECT_EQ(cache.bpp(), 24);
  EXPECT_EQ(cache.bytesPerPixel(), 3);
  EXPECT_EQ(cache.linePitch(), 21);
  ASSERT_NE(cache.data(), nullptr);
}

// The bitmap is made once per change of the pixels: the same object until
// InvalidateBitmap, then one that shows the new pixels.
TEST_F(PixelCacheTest, BitmapIsMadeLazilyAndRemadeAfterInvalidation) {
  PixelCache cache(4, 2, 24);
  std::memset(cache.data(), 0, 4 * 2 * 3);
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
  cache.InvalidateBitmap();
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
  std::memset(cache.data(), 0x77, 5 * 4 * 3);
  cache.BlackenUndrawn();
  for (int k = 0; k < 5 * 4 * 3; ++k) ASSERT_EQ(cache.data()[k], 0) << k;
  setPixel(cache, 2, 2, 1, 2, 3);
  cache.BlackenUndrawn();
  EXPECT_EQ(cache.data()[(2 * 5 + 2) * 3], 1);

  PixelCache whole(3, 3, 24);
  std::memset(whole.data(), 0x42, 3 * 3 * 3);
  whole.MarkDrawn();
  whole.BlackenUndrawn();
  EXPECT_EQ(whole.data()[0], 0x42);
}
