// The viewer window for real: kavhost view on a private Xvfb display, driven
// by pointer moves, button presses, wheel clicks and keys that the X server
// makes (XTest); its screenshots must show exactly what kavhost render draws
// for the same viewport, the host's background outside the chart, and the
// scale bar and the other charts' outlines where they belong.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include <geodesic.h>

#include "xvfb_display.h"
#include "bap_writer.h"
#include "chart_grid.h"
#include "file_text.h"
#include "kavhost_runs.h"
#include "plane_chart.h"
#include "test_charts.h"
#include "view_reference.h"

namespace {

using kavtest::jsonNumber;
using ToolRun = kavtest::CommandRun;

// The lists of one JSON line that the tests read.
std::vector<double> numbers(const std::string &json, const std::string &key) {
  std::vector<double> values;
  size_t at = json.find("\"" + key + "\":[");
  if (at == std::string::npos) return values;
  const char *p = json.c_str() + at + key.size() + 4;
  while (*p && *p != ']') {
    char *end;
    values.push_back(std::strtod(p, &end));
    p = *end == ',' ? end + 1 : end;
  }
  return values;
}

std::vector<std::string> strings(const std::string &json, const std::string &key) {
  std::vector<std::string> values;
  size_t at = json.find("\"" + key + "\":[");
  if (at == std::string::npos) return values;
  size_t p = at + key.size() + 4;
  while (p < json.size() && json[p] == '"') {
    const size_t end = json.find('"', p + 1);
    values.push_back(json.substr(p + 1, end - p - 1));
    p = end + 2;
  }
  return values;
}

std::string text(const std::string &json, const std::string &key) {
  const std::string head = "\"" + key + "\":\"";
  const size_t at = json.find(head);
  if (at == std::string::npos) return "";
  const size_t start = at + head.size();
  return json.substr(start, json.find('"', start) - start);
}

// A position in the status bar back to degrees: "41°00.000′S 173°24.280′E"
// or "41.00000°S 173.40467°E".
bool parsePosition(const std::string &status, double &lat, double &lon) {
  static const std::regex minutes(
      "^(\\d+)\u00b0(\\d\\d\\.\\d{3})\u2032([NS]) (\\d+)\u00b0(\\d\\d\\.\\d{3})\u2032([EW])$");
  static const std::regex decimal("^(\\d+\\.\\d{5})\u00b0([NS]) (\\d+\\.\\d{5})\u00b0([EW])$");
  std::smatch m;
  if (std::regex_match(status, m, minutes)) {
    lat = (std::stod(m[1]) + std::stod(m[2]) / 60) * (m[3] == "S" ? -1 : 1);
    lon = (std::stod(m[4]) + std::stod(m[5]) / 60) * (m[6] == "W" ? -1 : 1);
    return true;
  }
  if (std::regex_match(status, m, decimal)) {
    lat = std::stod(m[1]) * (m[2] == "S" ? -1 : 1);
    lon = std::stod(m[3]) * (m[4] == "W" ? -1 : 1);
    return true;
  }
  return false;
}

bool inside(const std::vector<double> &r, int x, int y) {
  return r.size() == 4 && x >= r[0] && y >= r[1] && x < r[0] + r[2] && y < r[1] + r[3];
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb pixel(const wxImage &image, int x, int y) {
  return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// A fixture chart and the grid it was drawn on.
struct Chart {
  std::string path;
  bapfix::ChartGrid grid;
};

class ViewerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static wxInitializer toolkit;
    wxInitAllImageHandlers();
  }
  void SetUp() override { ASSERT_TRUE(m_display.ok()) << "Xvfb did not start"; }

  ToolRun kavhost(const std::string &args, bool display = true) {
    return m_host.run(args, "", display ? m_display.name() : "");
  }
  Chart chart(const std::string &name, int width, int height, double north, double south,
              double west, double east) {
    bapfix::MercatorChartOptions o;
    o.width = width;
    o.height = height;
    o.north = north;
    o.south = south;
    o.west = west;
    o.east = east;
    o.name = name;
    const std::string path = m_dir + "/" + name + ".BAP";
    EXPECT_TRUE(bapfix::writeBap(path, bapfix::makeMercatorChart(o)));
    return {path, bapfix::gridOf(o)};
  }
  Chart harbourChart() { return chart("HARBOUR", 900, 700, 50.36, 50.30, -4.20, -4.10); }
  // kavhost view of `charts` with the script; its report lines.
  std::vector<std::string> view(const std::string &charts, const std::string &script,
                                const std::string &options = "--size 640x480") {
    const std::string path = m_dir + "/script.txt";
    std::ofstream(path) << script;
    const ToolRun run = kavhost("view " + charts + " " + options + " --script '" + path + "'");
    EXPECT_EQ(run.status, 0) << m_host.log();
    return kavtest::lines(run.out);
  }
  std::string shot(int k) const { return m_dir + "/shot" + std::to_string(k) + ".png"; }
  // The render of the same viewport by kavhost render.
  wxImage rendered(const std::string &chartPath, const std::string &report) {
    static const char *const kSchemes[] = {"rgb", "day", "dusk", "night"};
    char args[512];
    std::snprintf(args, sizeof args,
                  "render '%s' --center %.17g,%.17g --ppm %.17g --size %dx%d "
                  "--scheme %s -o '%s'",
                  chartPath.c_str(), jsonNumber(report, "clat"), jsonNumber(report, "clon"),
                  jsonNumber(report, "ppm"), int(jsonNumber(report, "width")),
                  int(jsonNumber(report, "height")), kSchemes[int(jsonNumber(report, "scheme"))],
                  (m_dir + "/render.png").c_str());
    const ToolRun run = kavhost(args, false);
    EXPECT_EQ(run.status, 0) << m_host.log();
    return wxImage(m_dir + "/render.png");
  }

  kavtest::XvfbDisplay m_display;
  kavtest::KavhostFolder m_host{"kav-viewer"};
  const std::string m_dir = m_host.path();
};

// What a screenshot shows against the render of its view: chart pixels that
// differ, background pixels that are not the background, and the pixels of
// the outline colour (which the render itself never has). The scale bar's
// box is left out.
struct Comparison {
  int wrongChart = 0, wrongBackground = 0;
  std::vector<wxPoint> outline;
};

Comparison compare(const wxImage &shot, const wxImage &render, const std::string &report) {
  Comparison c;
  const int w = int(jsonNumber(report, "width")), h = int(jsonNumber(report, "height"));
  EXPECT_TRUE(shot.IsOk() && render.IsOk());
  if (!shot.IsOk() || !render.IsOk()) return c;
  EXPECT_EQ(shot.GetWidth(), w);
  EXPECT_EQ(shot.GetHeight(), h);
  const std::vector<double> valid = numbers(report, "valid");
  const std::vector<double> bg = numbers(report, "background");
  const std::vector<double> bar = numbers(report, "scale_bar_box");
  // The outline colour of the view's scheme, which the render itself never has.
  const std::vector<double> overlay = numbers(report, "overlay");
  const Rgb kOutline{int(overlay[0]), int(overlay[1]), int(overlay[2])};
  EXPECT_GT(valid[2] * valid[3], 0);
  const Rgb background{int(bg[0]), int(bg[1]), int(bg[2])};
  for (int y = 0; y < std::min(h, shot.GetHeight()); ++y)
    for (int x = 0; x < std::min(w, shot.GetWidth()); ++x) {
      const Rgb seen = pixel(shot, x, y);
      EXPECT_FALSE(pixel(render, x, y) == kOutline);
      if (inside(bar, x, y)) continue;
      if (seen == kOutline)
        c.outline.push_back(wxPoint(x, y));
      else if (inside(valid, x, y))
        c.wrongChart += !(seen == pixel(render, x, y));
      else
        c.wrongBackground += !(seen == background);
    }
  return c;
}

void expectSameAsRender(const wxImage &shot, const wxImage &render, const std::string &report) {
  const Comparison c = compare(shot, render, report);
  EXPECT_EQ(c.wrongChart, 0);
  EXPECT_EQ(c.wrongBackground, 0);
  EXPECT_TRUE(c.outline.empty()) << c.outline.size() << " outline pixels";
}

TEST_F(ViewerTest, OpensOnTheWholeChartZoomsAboutThePointerPansAndFitsAgain) {
  const Chart c = harbourChart();
  std::string script;
  const std::vector<std::string> actions = {
      "",                     // 0: as it opens
      "move 200 150\nkey d",  // 1: decimal degrees under the pointer
      "wheel 1 200 150",      // 2: one step in about the pointer
      "wheel 1 200 150",      // 3: another
      "key left",             // 4: a quarter of the width west
      "key up",               // 5: a quarter of the height north
      "drag 37 -21",          // 6: a drag right and up
      "wheel -12",            // 7: out as far as it goes
      "key home\nkey d",      // 8: the whole chart again, minutes again
      "key 3\nkey +",         // 9: night, one step in at the centre
  };
  for (size_t k = 0; k < actions.size(); ++k)
    script += actions[k] + "\nreport\nshot " + shot(int(k)) + "\n";
  const std::vector<std::string> r = view("'" + c.path + "'", script);
  ASSERT_EQ(r.size(), actions.size()) << m_host.log();
  const double native = jsonNumber(r[0], "native_ppm");

  // The whole chart, fitted: 900 x 700 in 640 x 480 fills the height and is
  // centred across.
  const std::vector<double> fit = numbers(r[0], "valid");
  EXPECT_EQ(fit[1], 0);
  EXPECT_NEAR(fit[3], 480, 1.0);
  EXPECT_NEAR(fit[2], 900 * 480 / 700.0, 1.0);
  EXPECT_NEAR(fit[0], (640 - 900 * 480 / 700.0) / 2, 1.0);
  EXPECT_NEAR(jsonNumber(r[0], "clat"), 50.33, 0.001);
  EXPECT_NEAR(jsonNumber(r[0], "clon"), -4.15, 0.001);
  // The frame time is there from the first frame on.
  const std::vector<std::string> first = strings(r[0], "status");
  ASSERT_EQ(first.size(), 5u);
  EXPECT_GT(std::atof(first[4].c_str()), 0) << first[4];
  EXPECT_NE(first[4].find(" ms"), std::string::npos) << first[4];

  // The wheel steps through the chart's preferred scales, keeping the
  // position under the pointer where it was.
  EXPECT_DOUBLE_EQ(jsonNumber(r[2], "ppm"), native);
  EXPECT_DOUBLE_EQ(jsonNumber(r[3], "ppm"), 2 * native);
  double lat1, lon1, lat2, lon2, lat3, lon3;
  ASSERT_TRUE(parsePosition(strings(r[1], "status")[0], lat1, lon1)) << r[1];
  ASSERT_TRUE(parsePosition(strings(r[2], "status")[0], lat2, lon2)) << r[2];
  ASSERT_TRUE(parsePosition(strings(r[3], "status")[0], lat3, lon3)) << r[3];
  EXPECT_NE(strings(r[1], "status")[0].find("50.3"), std::string::npos);  // decimal degrees
  const double degreesPerViewPixel = 0.1 / 900 * (700 / 480.0);           // at the fit
  for (double lat : {lat2, lat3}) EXPECT_NEAR(lat, lat1, degreesPerViewPixel);
  for (double lon : {lon2, lon3}) EXPECT_NEAR(lon, lon1, degreesPerViewPixel);
  EXPECT_LT(jsonNumber(r[3], "clon"), jsonNumber(r[0], "clon"));  // towards the pointer
  EXPECT_GT(jsonNumber(r[3], "clat"), jsonNumber(r[0], "clat"));

  // Arrow keys move the view a quarter of the window towards the arrow:
  // 160 and 120 view pixels of half a chart pixel each.
  const double chartPerView = native / jsonNumber(r[3], "ppm");
  EXPECT_NEAR(jsonNumber(r[4], "clon") - jsonNumber(r[3], "clon"), -160 * chartPerView * 0.1 / 900,
              2e-5);
  EXPECT_NEAR(jsonNumber(r[5], "clat") - jsonNumber(r[4], "clat"), 120 * chartPerView * 0.06 / 700,
              1e-4);
  EXPECT_GT(jsonNumber(r[5], "clat"), jsonNumber(r[4], "clat"));
  // A drag to the right and up shows what lies west and south.
  EXPECT_NEAR(jsonNumber(r[6], "clon") - jsonNumber(r[5], "clon"), -37 * chartPerView * 0.1 / 900,
              2e-5);
  EXPECT_LT(jsonNumber(r[6], "clat"), jsonNumber(r[5], "clat"));

  // Zooming out goes past four times native, the chart's own limit, to the
  // last preferred scale at which the chart is still 64 pixels across.
  EXPECT_DOUBLE_EQ(jsonNumber(r[7], "ppm"), native / 8);
  EXPECT_GE(numbers(r[7], "valid")[2], 64);
  // Home fits again.
  for (const char *key : {"clat", "clon", "ppm"})
    EXPECT_DOUBLE_EQ(jsonNumber(r[8], key), jsonNumber(r[0], key)) << key;

  // Status bar: position in degrees and minutes, scale, scheme, chart, time.
  const std::vector<std::string> night = strings(r[9], "status");
  ASSERT_EQ(night.size(), 5u);
  double lat, lon;
  EXPECT_TRUE(parsePosition(night[0], lat, lon)) << night[0];
  EXPECT_NE(night[0].find("\u2032N"), std::string::npos) << night[0];
  EXPECT_EQ(night[1].rfind("1:", 0), 0u) << night[1];
  EXPECT_EQ(night[2], "Night");
  EXPECT_EQ(night[3], "HARBOUR (1/1)");
  EXPECT_GT(std::atof(night[4].c_str()), 0) << night[4];
  EXPECT_EQ(jsonNumber(r[9], "scheme"), 3);

  for (size_t k = 0; k < r.size(); ++k) {
    SCOPED_TRACE("shot " + std::to_string(k));
    // The status bar shows the time of the frame on the screen.
    const double ms = jsonNumber(r[k], "frame_ms");
    EXPECT_NEAR(std::atof(strings(r[k], "status")[4].c_str()), ms, ms * 0.006) << r[k];
    expectSameAsRender(wxImage(shot(int(k))), rendered(c.path, r[k]), r[k]);
  }
}

// Presses in quick succession reach the toolkit as double clicks; each
// still starts its drag.
TEST_F(ViewerTest, DragsOneAfterAnother) {
  const Chart c = harbourChart();
  const std::vector<std::string> r =
      view("'" + c.path + "'",
           "key +\nreport\ndrag 40 0 2\nreport\ndrag 40 0 2\ndrag 40 0 2\ndrag 40 0 2\nreport\n");
  ASSERT_EQ(r.size(), 3u) << m_host.log();
  const double one = jsonNumber(r[1], "clon") - jsonNumber(r[0], "clon");
  EXPECT_LT(one, 0);
  EXPECT_NEAR(jsonNumber(r[2], "clon") - jsonNumber(r[1], "clon"), 3 * one, std::fabs(one) * 0.01);
}

TEST_F(ViewerTest, TheScaleBarStandsForItsDistanceOnTheGround) {
  const Chart c = harbourChart();
  const std::vector<std::string> r =
      view("'" + c.path + "'",
           "report\nshot " + shot(0) + "\nkey +\nkey +\nreport\nshot " + shot(1) + "\n");
  ASSERT_EQ(r.size(), 2u) << m_host.log();
  // Metres on the ground east-west per chart pixel at the chart's centre, from
  // the fixture's grid on a sphere (its pixels are not square).
  double lat, lon, lat2, lon2;
  c.grid.toLatLon(449.5, 349.5, lat, lon);
  c.grid.toLatLon(450.5, 349.5, lat2, lon2);
  const double groundPerChartPixel = (lon2 - lon) * 111320 * std::cos(lat * M_PI / 180);
  for (int k = 0; k < 2; ++k) {
    const std::string &report = r[size_t(k)];
    SCOPED_TRACE(report);
    const std::vector<double> bar = numbers(report, "scale_bar");
    ASSERT_EQ(bar.size(), 4u);
    const double chartPerView = jsonNumber(report, "native_ppm") / jsonNumber(report, "ppm");
    const double metres = bar[2] * chartPerView * groundPerChartPixel;
    EXPECT_NEAR(metres, jsonNumber(report, "scale_bar_m"), metres * 0.02);
    // At most a quarter of the window, and at least 2/5 of that: the next
    // round distance up would not fit.
    EXPECT_LE(bar[2], 640 / 4);
    EXPECT_GE(bar[2], 640 / 4 * 0.4);
    const wxImage image(shot(k));
    int black = 0;
    for (int y = int(bar[1]); y < bar[1] + bar[3]; ++y)
      for (int x = int(bar[0]); x < bar[0] + bar[2]; ++x)
        black += pixel(image, x, y) == Rgb{0, 0, 0};
    EXPECT_EQ(black, int(bar[2] * bar[3]));
    EXPECT_FALSE(pixel(image, int(bar[0] + bar[2]), int(bar[1])) == (Rgb{0, 0, 0}));
  }
}

// Several charts are one quilt: each screenshot is kavhost render's quilt of
// the same view (outlines aside); Page Down and Page Up go to the next more
// and less detailed chart at the centre, at a scale where the quilt draws it
// there, and the status bar names the charts drawn.
TEST_F(ViewerTest, ChartsAreQuiltedAndPagesGoThroughTheirDetail) {
  const Chart area = harbourChart();
  const Chart detail = chart("DETAIL", 600, 400, 50.345, 50.325, -4.17, -4.13);
  const Chart away = chart("AWAY", 400, 300, 51.05, 51.00, -4.20, -4.10);
  const std::string all = "'" + area.path + "' '" + detail.path + "' '" + away.path + "'";
  const std::vector<std::string> r =
      view(all,
           "report\nshot " + shot(0) + "\nkey pageup\nreport\nshot " + shot(1) +
               "\nkey pageup\nreport\nkey pagedown\nreport\nshot " + shot(3) +
               "\nkey pagedown\nreport\n",
           "--size 640x480 --center 50.335,-4.15");
  ASSERT_EQ(r.size(), 5u) << m_host.log();
  EXPECT_EQ(jsonNumber(r[0], "count"), 3);
  const std::string renderAll = area.path + "' '" + detail.path + "' '" + away.path;
  // It opens at the scale that fits the least detailed chart, away from the
  // view: the detail chart draws the centre, the area chart around it.
  EXPECT_EQ(text(r[0], "chart"), detail.path);
  EXPECT_EQ(strings(r[0], "status")[3],
            "DETAIL " + std::string("1:") + std::to_string(bapfix::nativeScale(detail.grid)) +
                ", HARBOUR 1:" + std::to_string(bapfix::nativeScale(area.grid)));
  // Page Up: the area chart, zoomed out until the detail chart leaves its
  // scale range (a quarter of its native resolution).
  EXPECT_EQ(text(r[1], "chart"), area.path);
  const double detailNative = jsonNumber(r[0], "native_ppm");
  EXPECT_LT(jsonNumber(r[1], "ppm"), detailNative / 4);
  EXPECT_EQ(strings(r[1], "status")[3],
            "HARBOUR 1:" + std::to_string(bapfix::nativeScale(area.grid)));
  for (const char *key : {"clat", "clon"})
    EXPECT_DOUBLE_EQ(jsonNumber(r[1], key), jsonNumber(r[0], key)) << key;
  // Nothing less detailed covers the centre (the away chart is elsewhere).
  EXPECT_EQ(text(r[2], "chart"), area.path);
  EXPECT_DOUBLE_EQ(jsonNumber(r[2], "ppm"), jsonNumber(r[1], "ppm"));
  // Page Down: the detail chart again, at a scale in its range.
  EXPECT_EQ(text(r[3], "chart"), detail.path);
  EXPECT_GE(jsonNumber(r[3], "ppm"), detailNative / 4);
  EXPECT_EQ(text(r[4], "chart"), detail.path);
  for (int k : {0, 1, 3}) {
    SCOPED_TRACE("shot " + std::to_string(k));
    const Comparison c = compare(wxImage(shot(k)), rendered(renderAll, r[size_t(k)]), r[size_t(k)]);
    EXPECT_EQ(c.wrongChart, 0);
    EXPECT_EQ(c.wrongBackground, 0);
    // The other charts' outlines are over the quilt where they are in view.
    if (k < 3) {
      EXPECT_FALSE(c.outline.empty());
    }
  }
}

// Two canvases over the same charts, each with its own view: after pans,
// zooms and a scheme change made on both in turn, each shows what render
// draws for its view, one chart alone as well as a quilt.
TEST_F(ViewerTest, SplitCanvasesEachShowTheirOwnView) {
  const Chart area = harbourChart();
  const Chart detail = chart("DETAIL", 600, 400, 50.345, 50.325, -4.17, -4.13);
  const std::string script =
      "canvas 1\ndrag 30 20\ncanvas 2\nwheel 1\ncanvas 1\nkey +\n"
      "canvas 2\ndrag -25 10\nkey 2\ncanvas 1\nwheel 2 100 80\n"
      "key right\ncanvas 2\nkey +\ndrag 12 -7\n"
      "canvas 1\nreport\nshot " +
      shot(0) + "\ncanvas 2\nreport\nshot " + shot(1) + "\n";
  for (const std::string &charts :
       {"'" + area.path + "'", "'" + area.path + "' '" + detail.path + "'"}) {
    SCOPED_TRACE(charts);
    const std::vector<std::string> r = view(charts, script, "--split --size 400x300");
    ASSERT_EQ(r.size(), 2u) << m_host.log();
    EXPECT_EQ(jsonNumber(r[0], "canvas"), 1);
    EXPECT_EQ(jsonNumber(r[1], "canvas"), 2);
    EXPECT_NE(jsonNumber(r[0], "clon"), jsonNumber(r[1], "clon"));
    EXPECT_NE(jsonNumber(r[0], "ppm"), jsonNumber(r[1], "ppm"));
    EXPECT_EQ(jsonNumber(r[0], "scheme"), 1);
    EXPECT_EQ(jsonNumber(r[1], "scheme"), 2);
    const std::string operands = charts.substr(1, charts.size() - 2);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE("canvas " + std::to_string(k + 1));
      const Comparison c =
          compare(wxImage(shot(k)), rendered(operands, r[size_t(k)]), r[size_t(k)]);
      EXPECT_EQ(c.wrongChart, 0);
      EXPECT_EQ(c.wrongBackground, 0);
    }
  }
}

// Dusk and night: the background, the scale bar, the outlines take the
// scheme's colours, and at night nothing on the screen is brighter than the
// brightest pixel the charts draw with their night palettes.
TEST_F(ViewerTest, DuskAndNightDimEverythingOnTheScreen) {
  const Chart area = harbourChart();
  const Chart detail = chart("DETAIL", 600, 400, 50.345, 50.325, -4.17, -4.13);
  const std::string both = "'" + area.path + "' '" + detail.path + "'";
  const std::vector<std::string> r =
      view(both,
           "key 3\nreport\nshot " + shot(0) + "\nkey 2\nreport\nshot " + shot(1) +
               "\nkey 1\nreport\nshot " + shot(2) + "\n",
           "--size 640x480 --center 50.33,-4.15");
  ASSERT_EQ(r.size(), 3u) << m_host.log();
  const std::string operands = area.path + "' '" + detail.path;
  int brightest[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("shot " + std::to_string(k));
    const wxImage picture(shot(k)), render = rendered(operands, r[size_t(k)]);
    const Comparison c = compare(picture, render, r[size_t(k)]);
    EXPECT_EQ(c.wrongChart, 0);
    EXPECT_FALSE(c.outline.empty());
    for (int y = 0; y < picture.GetHeight(); ++y)
      for (int x = 0; x < picture.GetWidth(); ++x) {
        const Rgb p = pixel(picture, x, y);
        brightest[k] = std::max(brightest[k], std::max({p.r, p.g, p.b}));
      }
  }
  // The charts' own night pixels, each drawn alone over the whole chart.
  int night = 0;
  for (const Chart *c : {&area, &detail}) {
    const ToolRun run = kavhost("render '" + c->path + "' --center 50.33,-4.15 --ppm " +
                                    std::to_string(jsonNumber(r[0], "native_ppm") / 2) +
                                    " --size 640x480 --scheme night -o '" + m_dir + "/night.png'",
                                false);
    ASSERT_EQ(run.status, 0);
    const wxImage image(m_dir + "/night.png");
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) {
        const Rgb p = pixel(image, x, y);
        night = std::max(night, std::max({p.r, p.g, p.b}));
      }
  }
  EXPECT_GT(night, 0);
  EXPECT_LE(brightest[0], night);
  // The status bar too, its size grip included.
  EXPECT_LE(jsonNumber(r[0], "status_brightest"), night) << r[0];
  EXPECT_LT(jsonNumber(r[1], "status_brightest"), jsonNumber(r[2], "status_brightest"));
  // Dusk lies between night and day.
  EXPECT_LT(brightest[0], brightest[1]);
  EXPECT_LT(brightest[1], brightest[2]);
  const std::vector<double> bg = numbers(r[0], "background");
  EXPECT_LE(std::max({bg[0], bg[1], bg[2]}), night);
}

// The status bar's scale is the true one at the view's centre: ground metres
// (from the fixture's grid) per metre of the display; beyond twice the
// chart's resolution it says it is overzoomed, by how much.
TEST_F(ViewerTest, TheStatusBarTellsTheTrueScaleAndOverzoom) {
  const Chart c = chart("NORTH", 900, 700, 71.6, 71.4, 20.0, 21.0);
  const std::vector<std::string> r =
      view("'" + c.path + "'", "report\nkey +\nkey +\nkey +\nreport\nkey +\nreport\n");
  ASSERT_EQ(r.size(), 3u) << m_host.log();
  double lat, lon, lat2, lon2;
  c.grid.toLatLon(449.5, 349.5, lat, lon);
  c.grid.toLatLon(450.5, 349.5, lat2, lon2);
  const double groundPerChartPixel = (lon2 - lon) * 111195 * std::cos(lat * M_PI / 180);
  const char *const kOverzoom[] = {nullptr, "overzoom \u00d74", "overzoom \u00d78"};
  for (int k = 0; k < 3; ++k) {
    const std::string &report = r[size_t(k)];
    SCOPED_TRACE(report);
    const std::string scale = strings(report, "status")[1];
    ASSERT_EQ(scale.rfind("1:", 0), 0u);
    const double chartPerView = jsonNumber(report, "native_ppm") / jsonNumber(report, "ppm");
    const double expected = groundPerChartPixel * chartPerView * jsonNumber(report, "canvas_ppm");
    EXPECT_NEAR(std::atof(scale.c_str() + 2), expected, expected * 0.01);
    if (kOverzoom[k])
      EXPECT_NE(scale.find(kOverzoom[k]), std::string::npos);
    else
      EXPECT_EQ(scale.find("overzoom"), std::string::npos);
  }
}

// A skewed chart: a north arrow turned as north lies on it, and a measure
// ('m', then two clicks) whose distance and bearing match PROJ's geodesic
// between the positions the fixture puts under the two pixels.
TEST_F(ViewerTest, ASkewedChartShowsNorthAndMeasures) {
  placement::PlaneChart plane;
  plane.projection = "MERCATOR";
  plane.proj = "+proj=merc +lat_ts=0 +lon_0=0 +ellps=WGS84";
  plane.width = 900, plane.height = 700, plane.skew = 30;
  plane.centreLat = 50.33, plane.centreLon = -4.15, plane.scale = 20000;
  const std::string path = m_dir + "/skewed.BAP";
  ASSERT_TRUE(bapfix::writeBap(
      path, placement::planeDraft(plane, placement::refGrid(plane.width, plane.height, 1), false)));
  const std::vector<std::string> r =
      view("'" + path + "'", "key m\nclick 150 120\nclick 420 330\nreport\nshot " + shot(0) +
                                 "\nkey m\nclick 500 100\nclick 510 102\nreport\n");
  ASSERT_EQ(r.size(), 2u) << m_host.log();
  // The chart's top points 30 degrees clockwise of north: north is 30
  // degrees anticlockwise of the view's up.
  EXPECT_NEAR(jsonNumber(r[0], "north_arrow"), -30, 0.5);
  const Comparison c = compare(wxImage(shot(0)), rendered(path, r[0]), r[0]);
  EXPECT_GT(c.wrongChart, 0);  // the arrow and the measure are over the chart
  struct geod_geodesic wgs84;
  geod_init(&wgs84, 6378137, 1 / 298.257223563);
  for (const std::string &report : r) {
    SCOPED_TRACE(report);
    const std::vector<double> m = numbers(report, "measure");
    ASSERT_EQ(m.size(), 6u);
    // View pixels to chart pixels around the chart's pixel of the centre.
    const kavtest::XY centre = placement::pixelsOfLonLat(
        plane, {{jsonNumber(report, "clon"), jsonNumber(report, "clat")}})[0];
    const double f = jsonNumber(report, "native_ppm") / jsonNumber(report, "ppm");
    std::vector<kavtest::XY> pixels;
    for (int end = 0; end < 2; ++end)
      pixels.push_back({centre.x + (m[size_t(2 * end)] - 320) * f,
                        centre.y + (m[size_t(2 * end + 1)] - 240) * f});
    const std::vector<kavtest::XY> ends = placement::lonLatOfPixels(plane, pixels);
    double metres, azi1, azi2;
    geod_inverse(&wgs84, ends[0].y, ends[0].x, ends[1].y, ends[1].x, &metres, &azi1, &azi2);
    EXPECT_NEAR(m[4], metres, metres * 0.005 + f * 2);
    EXPECT_NEAR(std::remainder(m[5] - (azi1 + azi2) / 2, 360), 0, 1.0);
    // Metres below a nautical mile, nautical miles from one up.
    EXPECT_NE(text(report, "measure_text").find(metres < 1852 ? " m " : " NM "), std::string::npos);
  }
}

// A real 10,517 x 6,966 chart opens whole and zooms out to where it is a
// small patch, each view as render draws it.
TEST_F(ViewerTest, ARealLargeChartOpensWholeAndZoomsFarOut) {
  const char *dir = std::getenv("KAV_REAL_CHARTS");
  if (!dir || !*dir) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  const std::string path = std::string(dir) + "/NZ61401.BAP";
  const std::vector<std::string> r = view("'" + path + "'",
                                          "report\nshot " + shot(0) + "\nwheel -10\nreport\nshot " +
                                              shot(1) + "\nmove 500 350\nreport\n",
                                          "--size 1000x700");
  ASSERT_EQ(r.size(), 3u) << m_host.log();
  // Wider than the window's shape: the whole width, centred down.
  const std::vector<double> fit = numbers(r[0], "valid");
  EXPECT_NEAR(fit[2], 1000, 1);
  EXPECT_NEAR(fit[3], 6966 * 1000 / 10517.0, 1);
  EXPECT_NEAR(fit[1], (700 - 6966 * 1000 / 10517.0) / 2, 1);
  // Out to 1/128 of native, 82 pixels across; 1/256 would be 41.
  const double native = jsonNumber(r[1], "native_ppm");
  EXPECT_DOUBLE_EQ(jsonNumber(r[1], "ppm"), native / 128);
  EXPECT_NEAR(numbers(r[1], "valid")[2], 10517 / 128.0, 1);
  // The chart's middle, as the format of the status bar has it.
  double lat, lon;
  ASSERT_TRUE(parsePosition(strings(r[2], "status")[0], lat, lon)) << r[2];
  EXPECT_NEAR(lat, -40.99, 0.01);
  EXPECT_NEAR(lon, 173.33, 0.01);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("shot " + std::to_string(k));
    expectSameAsRender(wxImage(shot(k)), rendered(path, r[size_t(k)]), r[size_t(k)]);
  }
}

TEST_F(ViewerTest, QuitsOnQEscapeAndControlQ) {
  const Chart c = harbourChart();
  for (const char *key : {"q", "escape", "ctrl+q"}) {
    SCOPED_TRACE(key);
    // Nothing after the key runs: the window is gone.
    const std::vector<std::string> r =
        view("'" + c.path + "'", std::string("report\nkey ") + key + "\nreport\n");
    EXPECT_EQ(r.size(), 1u);
  }
}

TEST_F(ViewerTest, SaysWhyAChartCannotBeOpened) {
  const Chart good = harbourChart();
  std::ofstream(m_dir + "/broken.BAP") << "BSB/NA=BROKEN,RA=10,10\r\n";
  std::ofstream(m_dir + "/chart.KAP") << "BSB/NA=KAP,RA=10,10\r\n";
  ::mkdir((m_dir + "/folder.BAP").c_str(), 0700);
  const struct {
    const char *file, *reason;
  } kCases[] = {{"missing.BAP", "No such file or directory"},
                {"folder.BAP", "a folder without any .BAP chart below it"},
                {"broken.BAP", "KAV_PI"},
                {"chart.KAP", "convert it to a .BAP chart first: bapmake convert"}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = m_dir + "/" + c.file;
    const size_t logged = m_host.log().size();
    const ToolRun alone = kavhost("view '" + path + "' --size 320x240");
    EXPECT_NE(alone.status, 0);
    const std::string said = m_host.log().substr(logged);
    EXPECT_NE(said.find("cannot open chart " + path + ": "), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_NE(said.find("no chart to view"), std::string::npos) << said;
  }
  // With a chart that opens, the window shows that one.
  const std::vector<std::string> r =
      view("'" + m_dir + "/broken.BAP' '" + good.path + "'", "report\n", "--size 320x240");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(text(r[0], "chart"), good.path);
  EXPECT_EQ(jsonNumber(r[0], "count"), 1);
  EXPECT_NE(m_host.log().find("cannot open chart " + m_dir + "/broken.BAP: "), std::string::npos);
  // The window names it too.
  EXPECT_NE(strings(r[0], "status")[3].find("not opened: " + m_dir + "/broken.BAP"),
            std::string::npos)
      << r[0];
}

// With the host's bound at one open chart, a chart left behind closes and
// opens again when the view comes back: it draws what kavhost render draws,
// in the colour scheme the view had given it before.
TEST_F(ViewerTest, ClosedChartsOpenAgainAndDrawTheSamePixels) {
  const Chart west = chart("WEST", 400, 300, 50.36, 50.30, -4.20, -4.10);
  const Chart east = chart("EAST", 400, 300, 50.36, 50.30, -4.10, -4.00);
  std::ofstream(m_host.path() + "/kavhost.conf") << "[Viewer]\nMaxOpenCharts=1\n";
  // A view and a half east, where the west chart is out of view, and back;
  // the view starts clear of the east chart, whose pixels are not square
  // on the view's Mercator.
  std::string there, back;
  for (int k = 0; k < 6; ++k) there += "key right\n", back += "key left\n";
  const std::vector<std::string> r =
      view("'" + west.path + "' '" + east.path + "'",
           "key 3\nreport\nshot " + shot(0) + "\n" + there + "report\nshot " + shot(1) + "\n" +
               back + "report\nshot " + shot(2) + "\n",
           "--size 320x240 --center 50.33,-4.17");
  ASSERT_EQ(r.size(), 3u) << m_host.log();
  EXPECT_EQ(text(r[0], "chart"), west.path);
  EXPECT_EQ(text(r[1], "chart"), east.path);
  EXPECT_EQ(text(r[2], "chart"), west.path);
  const std::string log = kavtest::readFile(m_host.path() + "/data/kavhost.log");
  const size_t westClosed = log.find("chart pool: closed " + west.path);
  const size_t eastClosed = log.find("chart pool: closed " + east.path, westClosed);
  ASSERT_NE(westClosed, std::string::npos) << log;
  ASSERT_NE(eastClosed, std::string::npos) << log;
  const std::string both = west.path + "' '" + east.path;
  for (int k : {0, 1, 2}) {
    SCOPED_TRACE("shot " + std::to_string(k));
    const Comparison c = compare(wxImage(shot(k)), rendered(both, r[size_t(k)]), r[size_t(k)]);
    EXPECT_EQ(c.wrongChart, 0);
    EXPECT_EQ(c.wrongBackground, 0);
  }
}

// A set whose least detailed chart is far larger than the window (as a set
// just installed from the shop): it opens on the whole of that chart, drawn
// below its scale range and said to be so, and Home comes back to it; beyond
// a 32nd of its resolution only the outlines are left.
TEST_F(ViewerTest, ASetOpensOnItsLeastDetailedChartUnderzoomed) {
  ::mkdir((m_dir + "/set").c_str(), 0700);
  const std::string dir = m_dir + "/set";
  bapfix::MercatorChartOptions o;
  o.width = 2400, o.height = 1800, o.north = 50.50, o.south = 50.20, o.west = -4.40,
  o.east = -3.80, o.name = "OVERVIEW";
  ASSERT_TRUE(bapfix::writeBap(dir + "/overview.BAP", bapfix::makeMercatorChart(o)));
  bapfix::MercatorChartOptions d = o;
  d.width = 800, d.height = 600, d.north = 50.36, d.south = 50.34, d.west = -4.12,
  d.east = -4.08, d.name = "DETAIL";
  ASSERT_TRUE(bapfix::writeBap(dir + "/detail.BAP", bapfix::makeMercatorChart(d)));
  std::vector<std::string> r = view(
      "'" + dir + "'", "report\nshot " + shot(0) + "\nkey pagedown\nkey home\nreport\n",
      "--size 320x240");
  ASSERT_EQ(r.size(), 2u) << m_host.log();
  // The whole overview in the window: 2400 pixels in 320.
  EXPECT_EQ(text(r[0], "chart"), dir + "/overview.BAP");
  EXPECT_NEAR(jsonNumber(r[0], "ppm") / jsonNumber(r[0], "native_ppm"), 320 / 2400.0, 1e-6);
  EXPECT_NE(strings(r[0], "status")[1].find(" underzoom"), std::string::npos) << r[0];
  EXPECT_EQ(strings(r[0], "status")[3], "OVERVIEW 1:" + std::to_string(bapfix::nativeScale(bapfix::gridOf(o))));
  const Comparison c = compare(wxImage(shot(0)), rendered(dir, r[0]), r[0]);
  EXPECT_EQ(c.wrongChart, 0);
  EXPECT_EQ(c.wrongBackground, 0);
  // Home after a page down: the overview's whole again.
  EXPECT_EQ(text(r[1], "chart"), dir + "/overview.BAP");
  EXPECT_DOUBLE_EQ(jsonNumber(r[1], "ppm"), jsonNumber(r[0], "ppm"));
  // As far out as the host goes, the overview 64 pixels across, beyond a
  // 32nd of its resolution: the background and the outlines alone.
  const std::vector<std::string> far = view(
      "'" + dir + "'", "report\nshot " + shot(2) + "\n", "--size 320x240 --ppm 1e-6");
  ASSERT_EQ(far.size(), 1u) << m_host.log();
  r.push_back(far[0]);
  EXPECT_NEAR(jsonNumber(r[2], "ppm") / jsonNumber(r[2], "native_ppm"), 64 / 2400.0, 1e-6);
  EXPECT_EQ(strings(r[2], "status")[1].find("underzoom"), std::string::npos) << r[2];
  const wxImage outlines(shot(2));
  ASSERT_TRUE(outlines.IsOk());
  const std::vector<double> bg = numbers(r[2], "background"), ink = numbers(r[2], "overlay");
  const std::vector<double> bar = numbers(r[2], "scale_bar_box");
  int outline = 0, other = 0;
  for (int y = 0; y < outlines.GetHeight(); ++y)
    for (int x = 0; x < outlines.GetWidth(); ++x) {
      if (inside(bar, x, y)) continue;
      const Rgb seen = pixel(outlines, x, y);
      if (seen == (Rgb{int(ink[0]), int(ink[1]), int(ink[2])}))
        ++outline;
      else
        other += !(seen == (Rgb{int(bg[0]), int(bg[1]), int(bg[2])}));
    }
  // The overview's outline, 64 by 48 pixels, and the detail chart's inside.
  EXPECT_GT(outline, 200);
  EXPECT_EQ(other, 0);
}

// Page Down and Page Up land on the nearest of the next chart's preferred
// scales at which it draws the centre, and say so when there is none.
TEST_F(ViewerTest, PagesGoToTheNearestScaleThatShowsTheNextChart) {
  const Chart area = harbourChart();
  const Chart detail = chart("DETAIL", 600, 400, 50.345, 50.325, -4.17, -4.13);
  const std::vector<std::string> r = view(
      "'" + area.path + "' '" + detail.path + "'",
      "key pageup\nreport\nkey pageup\nreport\nkey pagedown\nreport\nkey pagedown\nreport\n"
      "key left\nreport\n",
      "--size 640x480 --center 50.335,-4.15");
  ASSERT_EQ(r.size(), 5u) << m_host.log();
  auto note = [&r](size_t k) {
    const std::string status = strings(r[k], "status")[3];
    const size_t dash = status.find(" \u2013 ");
    return dash == std::string::npos ? std::string() : status.substr(dash + 5);
  };
  // From the detail chart at the area's fit, a quarter of the area chart's
  // resolution: the first of its preferred scales at which the detail
  // chart leaves its range (half would still be within it).
  EXPECT_EQ(text(r[0], "chart"), area.path);
  EXPECT_DOUBLE_EQ(jsonNumber(r[0], "ppm"), jsonNumber(r[0], "native_ppm") / 4);
  EXPECT_EQ(note(0), "");
  // Nothing less detailed there: said, and nothing moves.
  EXPECT_EQ(text(r[1], "chart"), area.path);
  EXPECT_DOUBLE_EQ(jsonNumber(r[1], "ppm"), jsonNumber(r[0], "ppm"));
  EXPECT_EQ(note(1), "no less detailed chart at the centre");
  // Back to the detail chart at a quarter of its resolution, the preferred
  // scale nearest the view's, not its native one.
  EXPECT_EQ(text(r[2], "chart"), detail.path);
  EXPECT_DOUBLE_EQ(jsonNumber(r[2], "ppm"), jsonNumber(r[2], "native_ppm") / 4);
  EXPECT_EQ(note(2), "");
  EXPECT_EQ(text(r[3], "chart"), detail.path);
  EXPECT_DOUBLE_EQ(jsonNumber(r[3], "ppm"), jsonNumber(r[2], "ppm"));
  EXPECT_EQ(note(3), "no more detailed chart at the centre");
  // A move clears what the page keys said.
  EXPECT_EQ(note(4), "");
}

// --scale N opens at the true scale 1:N at the centre, as the status bar
// counts it: the harbour chart's pixel at 50.33 N is N cos(lat) 0.1 pi / 180
// / 900 metres on the WGS 84 ellipsoid (N = a / sqrt(1 - e2 sin2(lat)), the
// radius of curvature across the meridian), and the display has canvas_ppm
// pixels to the metre.
TEST_F(ViewerTest, OpensAtTheTrueScaleAsked) {
  const Chart c = harbourChart();
  const double pi = std::acos(-1.0), lat = 50.33 * pi / 180;
  const double e2 = 0.00669437999014, across = 6378137 / std::sqrt(1 - e2 * std::pow(std::sin(lat), 2));
  const double metresPerPixel = across * std::cos(lat) * 0.1 * pi / 180 / 900;
  for (const double denominator : {4000.0, 20000.0}) {
    SCOPED_TRACE(denominator);
    char options[96];
    std::snprintf(options, sizeof options, "--size 320x240 --center 50.33,-4.15 --scale %.0f",
                  denominator);
    const std::vector<std::string> r = view("'" + c.path + "'", "report\n", options);
    ASSERT_EQ(r.size(), 1u);
    const double nativeScale = metresPerPixel * jsonNumber(r[0], "canvas_ppm");
    const double expected = jsonNumber(r[0], "native_ppm") * nativeScale / denominator;
    EXPECT_NEAR(jsonNumber(r[0], "ppm"), expected, expected * 2e-3) << r[0];
    int shown = 0;
    ASSERT_EQ(std::sscanf(strings(r[0], "status")[1].c_str(), "1:%d", &shown), 1) << r[0];
    EXPECT_NEAR(shown, denominator, denominator * 2e-3) << r[0];
  }
}

// Long chart names, as long as the public charts' longest ("BASSWOOD LAKE
// EASTERN PART EXTENSION  A"), are shown whole in the status bar of a
// window of the default size, alone and in a quilt, and so are the public
// charts' own.
TEST_F(ViewerTest, TheStatusBarShowsLongChartNamesWhole) {
  const Chart a = chart("BASSWOOD LAKE EASTERN PART EXTENSION  A", 900, 700, 50.36, 50.30, -4.20,
                        -4.10);
  const Chart b = chart("SOUTHWEST PASS", 600, 400, 50.345, 50.325, -4.17, -4.13);
  struct Case {
    std::string charts, script;
  };
  std::vector<Case> cases = {{"'" + a.path + "'", "report\nkey 3\nreport\n"},
                             {"'" + a.path + "' '" + b.path + "'", "report\nkey 3\nreport\n"}};
  if (const char *real = std::getenv("KAV_REAL_CHARTS"))
    cases.push_back({"'" + std::string(real) + "'", "report\nkey pagedown\nreport\n"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.charts);
    const std::vector<std::string> r = view(c.charts, c.script, "");
    ASSERT_EQ(r.size(), 2u) << m_host.log();
    for (const std::string &report : r) {
      EXPECT_TRUE(numbers(report, "status_cut").empty()) << report;
      EXPECT_FALSE(strings(report, "status")[3].empty()) << report;
    }
  }
}

// The measure's label stays inside the view wherever the far end lies:
// by each edge and corner.
TEST_F(ViewerTest, TheMeasureLabelStaysInsideTheView) {
  const Chart c = harbourChart();
  const struct {
    int x, y;
  } ends[] = {{635, 240}, {320, 3}, {636, 4}, {4, 4}, {3, 476}, {636, 476}};
  for (const auto &end : ends) {
    SCOPED_TRACE(std::to_string(end.x) + "," + std::to_string(end.y));
    const std::vector<std::string> r =
        view("'" + c.path + "'",
             "key m\nclick 320 240\nclick " + std::to_string(end.x) + " " + std::to_string(end.y) +
                 "\nreport\n",
             "--size 640x480");
    ASSERT_EQ(r.size(), 1u) << m_host.log();
    const std::vector<double> box = numbers(r[0], "measure_box");
    ASSERT_EQ(box.size(), 4u) << r[0];
    EXPECT_GE(box[0], 0);
    EXPECT_GE(box[1], 0);
    EXPECT_LE(box[0] + box[2], 640);
    EXPECT_LE(box[1] + box[3], 480);
  }
}

TEST_F(ViewerTest, HelpListsEveryKey) {
  const ToolRun run = kavhost("view --help", false);
  EXPECT_EQ(run.status, 0);
  for (const char *key : {"drag", "arrow keys", "wheel", "Home", "Page Down", "Page Up", "0 1 2 3",
                          "  d ", "m, then two clicks", "Shift", "q, Esc, Ctrl+Q", "--split"})
    EXPECT_NE(run.out.find(key), std::string::npos) << key;
}

TEST_F(ViewerTest, NeedsADisplay) {
  const ToolRun run = kavhost("view '" + harbourChart().path + "'", false);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(m_host.log().find("display"), std::string::npos);
}

}  // namespace

namespace {

using placement::mercatorPlane;

// View pixels between two positions on the view's grid, from their plane
// coordinates by PROJ.
double pixelsApart(const quiltref::ViewGrid &v, const kavtest::XY &a, const kavtest::XY &b) {
  const std::vector<kavtest::XY> p = kavtest::projTransform(kavtest::kWgs84LonLat, v.mercator(), {a, b});
  return p.size() == 2 ? std::hypot(p[0].x - p[1].x, p[0].y - p[1].y) * v.ppm : INFINITY;
}

}  // namespace

// A quilt of two charts 40 degrees apart, north-up and then chart-up (the
// `n` key): the position under the pointer over either chart's patch, and a
// measure across the seam, against PROJ's positions of the same view pixels
// on the view's grid (its Mercator, turned by its rotation) and PROJ's rhumb
// line between them.
TEST_F(ViewerTest, PositionsAndTheMeasureComeFromTheViewOverEveryPatch) {
  const placement::PlaneChart wide = mercatorPlane(1000, 800, 40000, 0, 50.330, -4.150);
  const placement::PlaneChart turned = mercatorPlane(900, 700, 20000, 40, 50.334, -4.134);
  const std::string widePath = m_dir + "/wide.BAP", turnedPath = m_dir + "/turned.BAP";
  for (const auto &[c, path] : {std::pair{wide, widePath}, std::pair{turned, turnedPath}})
    ASSERT_TRUE(bapfix::writeBap(path, placement::planeDraft(c, placement::refGrid(c.width, c.height, 1), false)));
  // Points over the wide chart (left) and the turned one (right), then a
  // measure between two more across the seam.
  const int points[4][2] = {{60, 400}, {600, 80}, {120, 100}, {580, 420}};
  std::string script = "key d\n";
  for (const char *turn : {"", "key n\n"}) {
    script += turn;
    for (int k = 0; k < 2; ++k)
      script += "move " + std::to_string(points[k][0]) + " " + std::to_string(points[k][1]) +
                "\nreport\n";
    script += "key m\nclick " + std::to_string(points[2][0]) + " " + std::to_string(points[2][1]) +
              "\nclick " + std::to_string(points[3][0]) + " " + std::to_string(points[3][1]) +
              "\nreport\n";
  }
  const std::vector<std::string> r =
      view("'" + widePath + "' '" + turnedPath + "'", script,
           "--size 640x480 --center 50.333,-4.138 --ppm 0.2");
  ASSERT_EQ(r.size(), 6u) << m_host.log();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "north-up" : "chart-up");
    const std::string &first = r[size_t(3 * pass)];
    quiltref::ViewGrid v;
    v.lat = jsonNumber(first, "clat"), v.lon = jsonNumber(first, "clon");
    v.ppm = jsonNumber(first, "ppm"), v.rotation = jsonNumber(first, "rotation");
    v.width = 640, v.height = 480;
    // North-up, then as the chart at the centre lies: the turned one.
    EXPECT_NEAR(v.rotation, pass == 0 ? 0 : 40, 0.01) << first;
    std::vector<kavtest::XY> centres;
    for (const auto &p : points) centres.push_back({p[0] + 0.5, p[1] + 0.5});
    const std::vector<kavtest::XY> expected = quiltref::viewPositions(v, centres);
    ASSERT_EQ(expected.size(), 4u);
    for (int k = 0; k < 2; ++k) {
      const std::string &report = r[size_t(3 * pass + k)];
      double lat, lon;
      ASSERT_TRUE(parsePosition(strings(report, "status")[0], lat, lon)) << report;
      EXPECT_LE(pixelsApart(v, {lon, lat}, expected[size_t(k)]), 1.0) << report;
    }
    const std::vector<double> m = numbers(r[size_t(3 * pass + 2)], "measure");
    ASSERT_EQ(m.size(), 6u) << r[size_t(3 * pass + 2)];
    const kavtest::RhumbLine proj = kavtest::projRhumb(expected[2], expected[3]);
    EXPECT_NEAR(m[4], proj.metres, proj.metres * 1e-4);
    EXPECT_NEAR(std::remainder(m[5] - proj.bearing, 360), 0, 0.01);
  }
}
