// The viewer window for real: kavhost view on a private Xvfb display, driven
// by synthesised drags, wheel turns and keys; its screenshots must show
// exactly what kavhost render draws for the same viewport, and the host's
// background outside the chart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include "../shopgui/xvfb_display.h"
#include "bap_writer.h"
#include "file_text.h"
#include "kavhost_runs.h"

namespace {

using kavtest::jsonNumber;
using kavtest::lines;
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

class ViewerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static wxInitializer toolkit;
    wxInitAllImageHandlers();
  }
  ToolRun kavhost(const std::string &args, const std::string &display = "") {
    return m_host.run(args, "", display);
  }
  std::string chart(const std::string &name) {
    bapfix::MercatorChartOptions o;
    o.width = 900;
    o.height = 700;
    o.north = 50.36;
    o.south = 50.30;
    o.west = -4.20;
    o.east = -4.10;
    const std::string path = m_dir + "/" + name;
    EXPECT_TRUE(bapfix::writeBap(path, bapfix::makeMercatorChart(o)));
    return path;
  }
  std::string script(const std::string &text) {
    const std::string path = m_dir + "/script.txt";
    std::ofstream(path) << text;
    return path;
  }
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
    const ToolRun run = kavhost(args);
    EXPECT_EQ(run.status, 0) << m_host.log();
    return wxImage(m_dir + "/render.png");
  }
  kavtest::KavhostFolder m_host{"kav-viewer"};
  const std::string m_dir = m_host.path();
};

// Pixels of the chart area that differ from the render, and pixels outside
// it that are not the background.
void compare(const wxImage &shot, const wxImage &render, const std::string &report,
             const char *what) {
  ASSERT_TRUE(shot.IsOk()) << what;
  ASSERT_TRUE(render.IsOk()) << what;
  const int w = int(jsonNumber(report, "width")), h = int(jsonNumber(report, "height"));
  ASSERT_EQ(shot.GetWidth(), w) << what;
  ASSERT_EQ(shot.GetHeight(), h) << what;
  const std::vector<double> valid = numbers(report, "valid");
  const std::vector<double> bg = numbers(report, "background");
  ASSERT_EQ(valid.size(), 4u);
  ASSERT_GT(valid[2] * valid[3], 0) << what;
  int wrongChart = 0, wrongBackground = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool inside = x >= valid[0] && y >= valid[1] && x < valid[0] + valid[2] &&
                          y < valid[1] + valid[3];
      if (inside) {
        wrongChart += shot.GetRed(x, y) != render.GetRed(x, y) ||
                      shot.GetGreen(x, y) != render.GetGreen(x, y) ||
                      shot.GetBlue(x, y) != render.GetBlue(x, y);
      } else {
        wrongBackground += shot.GetRed(x, y) != bg[0] || shot.GetGreen(x, y) != bg[1] ||
                           shot.GetBlue(x, y) != bg[2];
      }
    }
  EXPECT_EQ(wrongChart, 0) << what;
  EXPECT_EQ(wrongBackground, 0) << what;
}

TEST_F(ViewerTest, PanZoomAndSchemesShowWhatRenderDraws) {
  kavtest::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const std::string path = chart("view.BAP");
  const std::string s = m_dir + "/shot";
  const ToolRun run = kavhost(
      "view '" + path + "' --size 640x480 --script '" +
          script("report\nshot " + s + "0.png\n"
                 "drag 37 -21\nreport\nshot " + s + "1.png\n"
                 "drag -300 250 6\nreport\nshot " + s + "2.png\n"
                 "wheel -1\nreport\nshot " + s + "3.png\n"
                 "key 3\nmove 100 120\nreport\nshot " + s + "4.png\n"
                 "key +\nkey +\nreport\n"
                 "key -\nkey -\nkey -\nkey -\nkey -\nkey -\nreport\nquit\n") + "'",
      display.name());
  ASSERT_EQ(run.status, 0) << m_host.log();
  const std::vector<std::string> reports = lines(run.out);
  ASSERT_EQ(reports.size(), 7u) << run.out;

  // Opens on the chart's centre at its native resolution.
  const std::string &first = reports[0];
  EXPECT_NEAR(jsonNumber(first, "clat"), 50.33, 0.002);
  EXPECT_NEAR(jsonNumber(first, "clon"), -4.15, 0.002);
  EXPECT_DOUBLE_EQ(jsonNumber(first, "ppm"), jsonNumber(first, "native_ppm"));
  EXPECT_EQ(jsonNumber(first, "width"), 640);
  EXPECT_EQ(jsonNumber(first, "height"), 480);

  // A drag to the right and up shows what lies west and south; the view
  // moves by the dragged pixels.
  const std::string &panned = reports[1];
  const double metres = 37 / jsonNumber(first, "ppm");
  const double dlon = jsonNumber(panned, "clon") - jsonNumber(first, "clon");
  EXPECT_LT(dlon, 0);
  EXPECT_NEAR(dlon * 111319.49 * 1.0, -metres, metres * 0.1);  // Mercator metres per degree
  EXPECT_LT(jsonNumber(panned, "clat"), jsonNumber(first, "clat"));

  // A wheel turn away zooms out one preferred step.
  EXPECT_DOUBLE_EQ(jsonNumber(reports[3], "ppm"), jsonNumber(reports[2], "ppm") / 2);
  // Two steps in from there end at twice the native resolution.
  EXPECT_DOUBLE_EQ(jsonNumber(reports[5], "ppm"), jsonNumber(first, "ppm") * 2);
  // Zooming out stops at the chart's largest normal scale, a quarter of
  // the native resolution.
  EXPECT_DOUBLE_EQ(jsonNumber(reports[6], "ppm"), jsonNumber(first, "ppm") / 4);

  // Key 3 is the night scheme; the status bar tells position, scale, chart
  // and frame time.
  const std::string &night = reports[4];
  EXPECT_EQ(jsonNumber(night, "scheme"), 3);
  const std::vector<std::string> status = strings(night, "status");
  ASSERT_EQ(status.size(), 4u);
  EXPECT_NE(status[0].find(" N  "), std::string::npos) << status[0];
  EXPECT_EQ(status[1].rfind("1:", 0), 0u) << status[1];
  EXPECT_NE(status[2].find("FIXTURE CHART"), std::string::npos) << status[2];
  EXPECT_NE(status[3].find(" ms"), std::string::npos) << status[3];

  // The far drag and the zoom out leave parts of the window off the chart.
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE("shot " + std::to_string(k));
    compare(wxImage(s + std::to_string(k) + ".png"), rendered(path, reports[size_t(k)]),
            reports[size_t(k)], "window against render");
  }
  EXPECT_LT(numbers(reports[2], "valid")[2], 640);
  // The pan really moved the picture.
  const wxImage before(s + "0.png"), after(s + "1.png");
  EXPECT_NE(0, memcmp(before.GetData(), after.GetData(), size_t(640) * 480 * 3));
}

TEST_F(ViewerTest, AChartThatFailsShowsItsErrorAndTheOthersStillOpen) {
  kavtest::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const std::string good = chart("good.BAP");
  const std::string bad = m_dir + "/broken.BAP";
  std::ofstream(bad) << "BSB/NA=BROKEN,RA=10,10\r\n";
  const ToolRun run = kavhost("view '" + bad + "' '" + good + "' --size 320x240 --script '" +
                                  script("report\nkey pagedown\nreport\nkey pageup\nreport\n") + "'",
                              display.name());
  ASSERT_EQ(run.status, 0) << m_host.log();
  const std::vector<std::string> reports = lines(run.out);
  ASSERT_EQ(reports.size(), 3u) << run.out;
  EXPECT_NE(reports[0].find("\"open\":false"), std::string::npos);
  EXPECT_NE(strings(reports[0], "status")[2].find("cannot open chart"), std::string::npos);
  EXPECT_NE(reports[1].find("\"open\":true"), std::string::npos);
  EXPECT_NE(reports[1].find("good.BAP"), std::string::npos);
  EXPECT_NE(reports[2].find("\"open\":false"), std::string::npos);
}

TEST_F(ViewerTest, NeedsADisplay) {
  const ToolRun run = kavhost("view '" + chart("c.BAP") + "'");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(m_host.log().find("display"), std::string::npos);
}

}  // namespace
