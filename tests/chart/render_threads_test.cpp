// The render threads change no pixel: the same views, pans, regions and
// chart reads on fresh charts with one thread and with several give the same
// bytes, at whole, fractional and magnifying factors in every scheme, on
// generated charts and on the public ones (KAV_REAL_CHARTS).
#include <dirent.h>

#include <algorithm>
#include <cstdlib>

#include "chart_engine.h"
#include "chart_fixture.h"
#include "chart_helpers.h"

using namespace charttest;

namespace {

using Bytes = std::vector<unsigned char>;

// Factors whole, fractional, magnifying and beyond the smoothing limit, over
// the middle, across the edges and far out of the chart.
const ViewSpec kViews[] = {
    {0.5, 0.5, 300, 200, 1},  {0.5, 0.5, 300, 200, 2},     {0.31, 0.62, 300, 200, 2.5},
    {0.5, 0.5, 240, 180, 3},  {0.02, 0.97, 300, 200, 4},   {0.5, 0.5, 300, 200, 7.3},
    {0.5, 0.5, 160, 120, 8},  {0.8, 0.2, 300, 200, 9},     {0.5, 0.5, 300, 200, 16},
    {0.5, 0.5, 200, 150, 32}, {0.44, 0.55, 300, 200, 0.5}, {0.99, 0.01, 120, 90, 0.37},
    {0.5, 0.5, 311, 97, 1.5}, {-0.2, 0.5, 300, 200, 2}};

struct Rendered {
  std::vector<Bytes> views, pans, regions, bits;
  bool operator==(const Rendered &o) const {
    return views == o.views && pans == o.pans && regions == o.regions && bits == o.bits;
  }
};

class RenderThreadsTest : public EngineChartTest {
 protected:

  // Everything drawn and read on fresh charts with a pool of `threads`.
  Rendered renderAll(const std::string &path, int threads, const std::vector<ViewSpec> &views,
                     const std::vector<int> &schemes) {
    ChartEngineSettings settings;
    settings.renderThreads = threads;
    startEngine(settings);
    Rendered out;
    for (int scheme : schemes) {
      std::unique_ptr<TestChart> chart = openPath(path);
      chart->SetColorScheme(scheme, false);
      for (const ViewSpec &v : views) {
        const PlugIn_ViewPort vp = view(*chart, v);
        out.views.push_back(bitmapBytes(chart->RenderRegionView(vp, wxRegion(0, 0, v.w, v.h))));
      }
      panAll(*chart, views, out.pans);
      regionsAll(*chart, views, out.regions);
    }
    bitsAll(path, out.bits);
    return out;
  }

  // Pans right and down, snapped by AdjustVP as the host does, through the
  // cache's strips; and a jump that misses the cache.
  void panAll(TestChart &chart, const std::vector<ViewSpec> &views, std::vector<Bytes> &out) {
    for (const ViewSpec &v : views) {
      if (v.factor != 2 && v.factor != 3 && v.factor != 16) continue;
      PlugIn_ViewPort last = view(chart, v);
      const wxRegion region(0, 0, v.w, v.h);
      chart.RenderRegionView(last, region);
      for (int k = 1; k <= 4; ++k) {
        PlugIn_ViewPort vp = view(chart, v, 5 * k * v.factor + k, -3 * k * v.factor);
        chart.AdjustVP(last, vp);
        out.push_back(bitmapBytes(chart.RenderRegionView(vp, region)));
        last = vp;
      }
    }
  }

  // Regions of several rectangles at a factor that is no whole number are
  // drawn rectangle by rectangle.
  void regionsAll(TestChart &chart, const std::vector<ViewSpec> &views, std::vector<Bytes> &out) {
    for (const ViewSpec &v : views) {
      wxRegion region;
      for (int k = 0; k < 6; ++k)
        region.Union(wxRect(k * v.w / 7, k * v.h / 8, v.w / 5, v.h / 4 + k));
      out.push_back(bitmapBytes(chart.RenderRegionView(view(chart, v), region)));
    }
  }

  void bitsAll(const std::string &path, std::vector<Bytes> &out) {
    std::unique_ptr<TestChart> chart = openPath(path);
    const int w = chart->GetSize_X(), h = chart->GetSize_Y();
    const struct {
      wxRect rect;
      int subSample;
    } requests[] = {{wxRect(0, 0, w, h), 1},
                    {wxRect(-17, h / 3, w / 2, h), 2},
                    {wxRect(w / 3, -5, w, h / 2 + 9), 3},
                    {wxRect(w - 40, h - 1, 80, 1), 1}};
    for (const auto &r : requests) {
      wxRect rect = r.rect;
      Bytes bytes(size_t(rect.width) * rect.height * 3, 0x5A);
      EXPECT_TRUE(chart->GetChartBits(rect, bytes.data(), r.subSample));
      out.push_back(bytes);
    }
  }

  void expectSameOnEveryPool(const std::string &path, const std::vector<ViewSpec> &views,
                             const std::vector<int> &schemes) {
    const Rendered one = renderAll(path, 1, views, schemes);
    ASSERT_FALSE(one.views.empty());
    for (int threads : {3, 16}) {
      const Rendered many = renderAll(path, threads, views, schemes);
      for (size_t k = 0; k < one.views.size() && k < many.views.size(); ++k)
        EXPECT_TRUE(one.views[k] == many.views[k]) << threads << " threads, view " << k;
      EXPECT_TRUE(one == many) << threads << " threads";
    }
  }
};

}  // namespace

TEST_F(RenderThreadsTest, GeneratedChartsDrawTheSameOnEveryPool) {
  const std::vector<ViewSpec> views(std::begin(kViews), std::end(kViews));
  expectSameOnEveryPool(write(variedChart(1500, 1100, 4), "varied.BAP"), views, {1, 2, 3});
  expectSameOnEveryPool(write(variedChart(777, 1300, 7), "seven.BAP"), views, {3});
}

// After every pan, right, left, up, down and across, by a few pixels, by
// many and by more than the view, with the whole view or its left half as
// region, the bitmap the host gets is the view as a fresh chart draws it on
// the calling thread alone, byte for byte, on one render thread and on
// many; a bitmap the host kept from the frame before keeps its pixels. The
// view's odd width pads the bitmap's rows.
// Columns [0, width) of each row of a view `viewWidth` pixels wide.
Bytes leftColumns(const Bytes &view, int viewWidth, int width) {
  Bytes out;
  for (size_t at = 0; at + size_t(viewWidth) * 3 <= view.size(); at += size_t(viewWidth) * 3)
    out.insert(out.end(), view.begin() + long(at), view.begin() + long(at) + width * 3);
  return out;
}

TEST_F(RenderThreadsTest, PannedBitmapsAreFreshSingleThreadRenders) {
  const std::string path = write(variedChart(2400, 1700, 4), "pans.BAP");
  const struct {
    double dx, dy;  // view pixels
  } steps[] = {{4, 0},  {-4, 0}, {0, 3},   {0, -3},    {5, 2},
               {-2, 5}, {3, -4}, {-6, -1}, {150, -90}, {2000, 0}};
  for (int threads : {1, 8})
    for (double factor : {1, 2, 3, 4, 8}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, factor " << factor);
      ChartEngineSettings settings;
      settings.renderThreads = threads;
      startEngine(settings);
      const ViewSpec v{0.5, 0.5, 1023, 600, factor};
      std::unique_ptr<TestChart> chart = openPath(path);
      PlugIn_ViewPort last = view(*chart, v);
      chart->RenderRegionView(last, wxRegion(0, 0, v.w, v.h));
      std::vector<std::pair<PlugIn_ViewPort, Bytes>> frames;
      wxBitmap kept;
      double x = 0, y = 0;
      for (const auto &step : steps) {
        x += step.dx * factor, y += step.dy * factor;
        PlugIn_ViewPort vp = view(*chart, v, x, y);
        chart->AdjustVP(last, vp);
        const int width = frames.size() % 2 ? v.w / 2 : v.w;
        const wxBitmap &shown = chart->RenderRegionView(vp, wxRegion(0, 0, width, v.h));
        if (kept.IsOk()) {
          EXPECT_TRUE(bitmapBytes(kept) == frames.back().second)
              << "kept from pan " << frames.size() - 1;
        }
        kept = shown;
        frames.emplace_back(vp, bitmapBytes(shown));
        last = vp;
      }
      chart.reset();
      m_engine.reset();
      // A frame drawn for half the view is checked in that half: a view
      // drawn afresh for it is drawn only there.
      for (size_t k = 0; k < frames.size(); ++k) {
        std::unique_ptr<TestChart> fresh = openPath(path);
        const Bytes alone =
            bitmapBytes(fresh->RenderRegionView(frames[k].first, wxRegion(0, 0, v.w, v.h)));
        const int width = k % 2 ? v.w / 2 : v.w;
        EXPECT_TRUE(leftColumns(frames[k].second, v.w, width) == leftColumns(alone, v.w, width))
            << "pan " << k;
      }
    }
}

TEST_F(RenderThreadsTest, PublicChartsDrawTheSameOnEveryPool) {
  const char *dir = getenv("KAV_REAL_CHARTS");
  if (!dir) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  std::vector<std::string> paths;
  if (DIR *d = opendir(dir)) {
    for (dirent *e; (e = readdir(d));) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".BAP")
        paths.push_back(std::string(dir) + "/" + name);
    }
    closedir(d);
  }
  ASSERT_FALSE(paths.empty());
  const std::vector<ViewSpec> views = {{0.5, 0.5, 640, 480, 1},  {0.4, 0.6, 640, 480, 2.5},
                                       {0.5, 0.5, 640, 480, 4},  {0.5, 0.5, 480, 360, 8},
                                       {0.5, 0.5, 640, 480, 16}, {0.5, 0.5, 320, 240, 0.5}};
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    expectSameOnEveryPool(path, views, {1, 3});
  }
}
