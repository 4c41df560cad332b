// The public charts placed against GDAL: each chart in KAV_REAL_CHARTS, as
// published and with its stored polynomials removed, converts position to
// pixel and back at a grid of interior points where GDAL's first-order fit
// of the chart's GCPs (its REF points, read from the ".KAP" beside it) puts
// them. Each chart's tolerance follows from its own REF residuals under that
// fit. kavhost loads the plug-in as the plotter does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "file_text.h"
#include "kavhost_runs.h"
#include "proj_points.h"

namespace {

using kavtest::XY;
namespace fs = std::filesystem;

struct RefPoint {
  XY pixel, lonLat;
};

std::vector<RefPoint> refPointsOf(const std::string &bapPath) {
  const std::string bytes = kavtest::readFile(bapPath);
  std::vector<RefPoint> refs;
  std::istringstream header(bytes.substr(0, bytes.find('\x1a')));
  for (std::string line; std::getline(header, line);) {
    RefPoint r;
    int index;
    if (sscanf(line.c_str(), "REF/%d,%lf,%lf,%lf,%lf", &index, &r.pixel.x, &r.pixel.y, &r.lonLat.y,
               &r.lonLat.x) == 5)
      refs.push_back(r);
  }
  return refs;
}

// The chart without its WPX, WPY, PWX and PWY lines: each becomes a comment
// line of the same length (with its continuations), so no offset moves.
bool writeWithoutPolynomials(const std::string &from, const std::string &to) {
  std::string bytes = kavtest::readFile(from);
  const size_t end = bytes.find('\x1a');
  int removed = 0;
  for (const char *tag : {"\nWPX/", "\nWPY/", "\nPWX/", "\nPWY/"})
    for (size_t at = bytes.find(tag); at != std::string::npos && at < end;
         at = bytes.find(tag, at + 1))
      bytes[at + 1] = '!', removed++;
  return removed >= 4 && bapfix::writeFile(to, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<XY> readPairs(const std::string &text) {
  std::vector<XY> out;
  for (const std::string &line : kavtest::lines(text)) {
    XY p;
    if (sscanf(line.c_str(), "%lf %lf", &p.x, &p.y) == 2) out.push_back(p);
  }
  return out;
}

// Latitude, longitude pairs from longitude, latitude ones and back.
std::vector<XY> swapped(std::vector<XY> pairs) {
  for (XY &p : pairs) std::swap(p.x, p.y);
  return pairs;
}

double largestDistance(const std::vector<XY> &a, const std::vector<XY> &b) {
  double d = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++)
    d = std::max(d, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
  return a.size() == b.size() ? d : INFINITY;
}

class RealChartPlacementTest : public ::testing::Test {
 protected:
  // kavhost's topix or tolatlon on pairs of numbers, in the command's order.
  std::vector<XY> convert(const std::string &command, const std::string &chart,
                          const std::vector<XY> &pairs) {
    std::ostringstream in;
    in.precision(17);
    for (const XY &p : pairs) in << p.x << " " << p.y << "\n";
    const kavtest::CommandRun run = m_host.run(command + " '" + chart + "'", in.str());
    EXPECT_EQ(0, run.status) << m_host.log();
    return readPairs(run.out);
  }
  std::vector<XY> toPixels(const std::string &chart, const std::vector<XY> &lonLat) {
    return convert("topix", chart, swapped(lonLat));
  }
  std::vector<XY> toLonLat(const std::string &chart, const std::vector<XY> &pixels) {
    return swapped(convert("tolatlon", chart, pixels));
  }

  kavtest::KavhostFolder m_host{"kav-real-placement"};
};

}  // namespace

TEST_F(RealChartPlacementTest, ChartsLandWhereGdalPutsThemWithAndWithoutStoredPolynomials) {
  const char *dir = getenv("KAV_REAL_CHARTS");
  if (!dir || !*dir) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  int checked = 0;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
    const fs::path bap = entry.path();
    const fs::path kap = fs::path(bap).replace_extension(".KAP");
    if (bap.extension() != ".BAP" || !fs::exists(kap)) continue;
    SCOPED_TRACE(bap.filename().string());
    const std::string gdal =
        "-order 1 -t_srs '" + std::string(kavtest::kWgs84LonLat) + "' '" + kap.string() + "'";

    // The tolerance: half a pixel beyond the REF points' own distance from GDAL's fit.
    const std::vector<RefPoint> refs = refPointsOf(bap.string());
    std::vector<XY> refPixels, refLonLat;
    for (const RefPoint &r : refs) refPixels.push_back(r.pixel), refLonLat.push_back(r.lonLat);
    const std::vector<XY> fitted = kavtest::gdalTransform("-i " + gdal, refLonLat);
    ASSERT_EQ(refs.size(), fitted.size()) << "gdaltransform did not answer";
    const double tolerance = 0.5 + largestDistance(refPixels, fitted);

    const kavtest::CommandRun info = m_host.run("info --header-only '" + bap.string() + "'");
    const double w = kavtest::jsonNumber(info.out, "width"),
                 h = kavtest::jsonNumber(info.out, "height");
    ASSERT_GT(w, 0) << info.out;
    std::vector<XY> grid;
    for (int i = 0; i < 7; i++)
      for (int j = 0; j < 7; j++)
        grid.push_back({w * (0.1 + 0.8 * i / 6), h * (0.1 + 0.8 * j / 6)});
    const std::vector<XY> lonLat = kavtest::gdalTransform(gdal, grid);
    ASSERT_EQ(grid.size(), lonLat.size()) << "gdaltransform did not answer";

    const std::string bare = m_host.path() + "/" + bap.stem().string() + "-nopoly.BAP";
    const bool stored = writeWithoutPolynomials(bap.string(), bare);
    std::vector<XY> storedPixels;
    for (const std::string &chart : {bap.string(), bare}) {
      if (chart == bare && !stored) continue;
      SCOPED_TRACE(chart == bare ? "stored polynomials removed" : "as published");
      const std::vector<XY> pixels = toPixels(chart, lonLat);
      EXPECT_LE(largestDistance(grid, pixels), tolerance);
      const std::vector<XY> back = kavtest::gdalTransform("-i " + gdal, toLonLat(chart, grid));
      EXPECT_LE(largestDistance(grid, back), tolerance);
      if (chart == bare) {
        EXPECT_LE(largestDistance(storedPixels, pixels), 2.0) << "away from the stored placement";
      }
      storedPixels = pixels;
    }
    checked++;
  }
  EXPECT_GT(checked, 0) << "no chart with a .KAP beside it in " << dir;
}
