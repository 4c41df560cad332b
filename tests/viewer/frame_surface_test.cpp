// The frames the plug-in hands the host, loaded through dlopen and drawn by
// the real kavserverd's charts, painted into a real window under Xvfb: each
// frame is the toolkit's own RGB24 cairo image surface, and neither a paint
// nor the host's pixel reads turn it into another picture (its pixels stay
// where they were), while the window shows every new frame's pixels.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "bitmap_rows.h"
#include "chart_viewports.h"
#include "loaded_plugin.h"
#include "test_charts.h"
#include "xvfb_display.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The surface under a bitmap as cairo reports it.
struct SurfaceFacts {
  cairo_surface_t *surface = nullptr;
  cairo_surface_type_t type = CAIRO_SURFACE_TYPE_IMAGE;
  cairo_format_t format = CAIRO_FORMAT_INVALID;
};

SurfaceFacts surfaceOf(const wxBitmap &bitmap) {
  cairo_t *cr = bitmap.CairoCreate();
  SurfaceFacts facts;
  facts.surface = cairo_get_target(cr);
  facts.type = cairo_surface_get_type(facts.surface);
  if (facts.type == CAIRO_SURFACE_TYPE_IMAGE)
    facts.format = cairo_image_surface_get_format(facts.surface);
  cairo_destroy(cr);
  return facts;
}

// A mark on a surface that counts the surface's end: a surface turned into
// another picture ends, even where a new one takes the old one's memory.
const cairo_user_data_key_t kMarkKey{};
int g_surfacesEnded = 0;

void markSurface(cairo_surface_t *surface) {
  if (cairo_surface_get_user_data(surface, &kMarkKey)) return;
  cairo_surface_set_user_data(surface, &kMarkKey, &g_surfacesEnded,
                              [](void *ended) { ++*static_cast<int *>(ended); });
}

Bytes imageBytes(const wxImage &image) {
  const unsigned char *data = image.GetData();
  return Bytes(data, data + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// The pixels as the host's pixel loops read them, as R, G, B bytes.
Bytes rowsBytes(wxBitmap bitmap) {
  kavhost::BitmapRows rows(bitmap);
  Bytes out;
  if (!rows.ok()) return out;
  for (int y = 0; y < rows.size().y; ++y)
    for (int x = 0; x < rows.size().x; ++x) {
      const unsigned char *p = rows.pixel(x, y);
      out.insert(out.end(), {p[rows.red()], p[rows.green()], p[rows.blue()]});
    }
  return out;
}

// The loaded plug-in's fixture with the toolkit's windows on a private display.
class FrameSurfaceTest : public faults::LoadedPlugin {
 protected:
  static void SetUpTestSuite() {
    s_display = std::make_unique<kavtest::XvfbDisplay>();
    if (s_display->ok()) setenv("DISPLAY", s_display->name().c_str(), 1);
  }
  static void TearDownTestSuite() { s_display.reset(); }
  void SetUp() override {
    if (!s_display->ok()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(kavhost::startToolkit(false));
    ASSERT_FALSE(kavhost::hostSettings().headless);
    LoadedPlugin::SetUp();
  }
  static std::unique_ptr<kavtest::XvfbDisplay> s_display;
};
std::unique_ptr<kavtest::XvfbDisplay> FrameSurfaceTest::s_display;

// What the window shows of its top-left w x h pixels.
Bytes windowBytes(wxWindow &window, int w, int h) {
  wxBitmap shot(w, h, 24);
  wxMemoryDC memory(shot);
  wxClientDC screen(&window);
  memory.Blit(0, 0, w, h, &screen, 0, 0);
  memory.SelectObject(wxNullBitmap);
  return imageBytes(shot.ConvertToImage());
}

TEST_F(FrameSurfaceTest, FramesPaintAndAreReadAsTheyAreAndTheWindowShowsEachOne) {
  bapfix::MercatorChartOptions options;
  options.width = 900;
  options.height = 700;
  std::unique_ptr<PlugInChartBase> chart = open(writeChart(bapfix::makeMercatorChart(options), "PAINT.BAP"));
  ASSERT_TRUE(chart);
  constexpr int w = 240, h = 180;
  auto *frame = new wxFrame(nullptr, wxID_ANY, "frames", wxDefaultPosition, wxSize(w + 40, h + 40));
  frame->Show();
  for (int k = 0; k < 50 && !frame->IsShownOnScreen(); ++k) wxYield();
  wxYield();

  // A pan by whole view pixels at a factor of two, which moves the cached
  // pixels, and then a view that is drawn afresh; the host keeps the last
  // frame while the next is drawn, as a canvas does.
  wxRect ignored;
  PlugIn_ViewPort probe = kavtest::viewOn(*chart, 1, 450, 350, w, h, 1);
  chart->ComputeSourceRectangle(probe, &ignored);
  const double native = chart->GetRasterScaleFactor();
  std::vector<PlugIn_ViewPort> views;
  for (int k = 0; k < 5; ++k)
    views.push_back(kavtest::viewOn(*chart, native, 450.25 + 10 * k, 350.25 - 6 * k, w, h, 2));
  views.push_back(kavtest::viewOn(*chart, native, 450.25, 350.25, w, h, 3));
  std::set<cairo_surface_t *> surfaces;
  wxBitmap held;
  for (size_t k = 0; k < views.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const wxRegion region(0, 0, w, h);
    const wxBitmap &drawn = chart->RenderRegionView(views[k], region);
    ASSERT_TRUE(drawn.IsOk());
    const SurfaceFacts before = surfaceOf(drawn);
    ASSERT_EQ(before.type, CAIRO_SURFACE_TYPE_IMAGE);
    EXPECT_EQ(before.format, CAIRO_FORMAT_RGB24);
    markSurface(before.surface);
    surfaces.insert(before.surface);
    {
      wxClientDC screen(frame);
      screen.DrawBitmap(drawn, 0, 0);
    }
    const Bytes read = rowsBytes(drawn);
    const Bytes image = imageBytes(drawn.ConvertToImage());
    EXPECT_EQ(g_surfacesEnded, 0) << "a paint or a read turned the frame into another picture";
    EXPECT_EQ(cairo_surface_get_user_data(surfaceOf(drawn).surface, &kMarkKey), &g_surfacesEnded);
    EXPECT_TRUE(read == image);
    EXPECT_TRUE(windowBytes(*frame, w, h) == image) << "the window does not show the frame";
    held = drawn;
  }
  // Two frames take turns.
  EXPECT_EQ(surfaces.size(), 2u);
  held = wxNullBitmap;
  frame->Destroy();
  wxYield();
}

}  // namespace
