// kavhost render of chart sets against an independent picture of the same
// view: each chart, written also as ".KAP", warped by GDAL (nearest) onto
// the view's Mercator grid as PROJ has it, turned by the view's rotation,
// and composed by the README's quilting rule (a chart takes part when its
// scale range admits the view; the most detailed one wins; where none
// does, the least detailed is drawn under-zoomed). Each chart's
// palette tells in red which chart drew a pixel and in green which colour,
// so the quilt is checked for which chart shows where (at most 0.5 % of
// the pixels differ, all at the seams) and for where each chart's pixels
// land (no part of a patch more than 2 pixels from GDAL's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include "file_text.h"
#include "kavhost_runs.h"
#include "plane_chart.h"
#include "real_chart_variants.h"
#include "test_charts.h"
#include "twin_charts.h"
#include "view_reference.h"

namespace {

using placement::mercatorPlane;
using kavtest::jsonNumber;
using quiltref::TwinChart;
using quiltref::ViewGrid;
using quiltref::XY;

constexpr int kBackground[3] = {212, 234, 238};
// A pixel this near a seam of the reference may show either chart.
constexpr int kSeamPixels = 3;
// Each tile of a patch finds the shift that best lays it on the reference.
constexpr int kTile = 48;
constexpr int kWidestShift = 4;

struct Member {
  TwinChart twin;
  double nativePpm = 0;
  int nativeScale = 0;
};

struct Case {
  std::string name;
  std::vector<size_t> members;  // into the set
  ViewGrid view;
  bool rotationGiven = false;
  // Unskewed charts in a north-up view: every pixel as the chart draws it
  // alone in its own grid, as the quilt always did.
  bool sameAsAlone = false;
  // The widest shift of a patch from GDAL's, in view pixels.
  int shiftBar = 2;
  // Drawn as the last of a pan of frames, each chart's own view moved
  // along its grid from the frame before.
  bool panned = false;
};

struct Outcome {
  long long pixels = 0, wrongChart = 0, wrongInside = 0;
  int worstShift = 0, tiles = 0;
  std::set<int> drawnTags, referenceTags;
};

class QuiltTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static wxInitializer toolkit;
    wxInitAllImageHandlers();
  }

  Member member(const TwinChart &twin) {
    Member m{twin};
    const kavtest::CommandRun run = m_host.run("info '" + twin.bap + "'");
    EXPECT_EQ(run.status, 0) << m_host.log();
    m.nativePpm = jsonNumber(run.out, "native_ppm");
    m.nativeScale = int(jsonNumber(run.out, "native_scale"));
    EXPECT_GT(m.nativePpm, 0) << twin.bap;
    return m;
  }

  std::string viewArgs(const Case &c) const {
    char text[256];
    std::snprintf(text, sizeof text, " --center %.15f,%.15f --ppm %.15g --size %dx%d --scheme rgb",
                  c.view.lat, c.view.lon, c.view.ppm, c.view.width, c.view.height);
    std::string args = text;
    if (c.rotationGiven) args += " --rotation " + std::to_string(c.view.rotation);
    return args;
  }

  wxImage render(const std::string &operands, const Case &c, std::string *line) {
    const std::string out = m_dir + "/render.png";
    std::remove(out.c_str());
    std::string args = viewArgs(c);
    if (c.panned) {
      // Twelve frames a pixel and a half apart, south-west of the view to it.
      const std::string frames = m_dir + "/frames.txt";
      std::string text;
      const double step = 1.5 / c.view.ppm / 111000;  // degrees, roughly
      for (int k = 11; k >= 0; --k) {
        char line[128];
        std::snprintf(line, sizeof line, "%.15f %.15f %.15g\n", c.view.lat - k * step * 0.6,
                      c.view.lon - k * step, c.view.ppm);
        text += line;
      }
      std::ofstream(frames) << text;
      args = " --frames '" + frames + "' --size " + std::to_string(c.view.width) + "x" +
             std::to_string(c.view.height) + " --scheme rgb";
      if (c.rotationGiven) args += " --rotation " + std::to_string(c.view.rotation);
    }
    const kavtest::CommandRun run = m_host.run("render " + operands + args + " -o '" + out + "'");
    EXPECT_EQ(run.status, 0) << m_host.log();
    if (line) *line = run.out;
    return wxImage(out);
  }

  // The reference's chart tag (or -1) and colour index of every pixel.
  void reference(const std::vector<Member> &set, const Case &c, std::vector<int> &tags,
                 std::vector<int> &indices) {
    const size_t n = size_t(c.view.width) * size_t(c.view.height);
    tags.assign(n, -1);
    indices.assign(n, 0);
    // GetNormalScaleMin / Max of the plug-in, as the README has them: a
    // quarter of native out to 32 times in; under-zoomed down to a 32nd.
    std::vector<size_t> order, under;
    for (size_t k : c.members) {
      const double native = set[k].nativePpm, ppm = c.view.ppm;
      if (ppm >= native / 4 * (1 - 1e-9) && ppm <= native * 32)
        order.push_back(k);
      else if (ppm < native / 4 && ppm >= native / 32 * (1 - 1e-9))
        under.push_back(k);
    }
    const auto detail = [&](size_t a, size_t b) {
      return set[a].nativeScale != set[b].nativeScale ? set[a].nativeScale < set[b].nativeScale
                                                      : set[a].twin.bap < set[b].twin.bap;
    };
    std::sort(order.begin(), order.end(), detail);
    std::sort(under.begin(), under.end(), [&](size_t a, size_t b) { return detail(b, a); });
    // The rule's first chart wins: painted last.
    std::vector<size_t> rule = order;
    rule.insert(rule.end(), under.begin(), under.end());
    for (auto it = rule.rbegin(); it != rule.rend(); ++it) {
      const std::vector<uint8_t> warped = quiltref::warpedIndices(set[*it].twin, c.view, m_dir);
      ASSERT_EQ(warped.size(), n) << "gdalwarp of " << set[*it].twin.kap;
      for (size_t p = 0; p < n; ++p)
        if (warped[p] != 0) tags[p] = set[*it].twin.tag, indices[p] = warped[p];
    }
  }

  Outcome check(const std::vector<Member> &set, const Case &c) {
    Outcome o;
    std::string operands;
    for (size_t k : c.members) operands += " '" + set[k].twin.bap + "'";
    const wxImage picture = render(operands, c, nullptr);
    EXPECT_TRUE(picture.IsOk());
    if (!picture.IsOk()) return o;
    std::vector<int> refTag, refIndex;
    reference(set, c, refTag, refIndex);
    const int w = c.view.width, h = c.view.height;
    std::vector<int> tag(size_t(w) * h), index(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int r = picture.GetRed(x, y), g = picture.GetGreen(x, y), b = picture.GetBlue(x, y);
        const bool background = r == kBackground[0] && g == kBackground[1] && b == kBackground[2];
        const size_t p = size_t(y) * w + x;
        tag[p] = background ? -1 : quiltref::tagOfRed(r);
        if (!background && tag[p] < 0) tag[p] = -2;  // no chart's colour
        index[p] = quiltref::indexOfGreen(g);
      }
    o.pixels = (long long)w * h;
    std::map<int, long long> drawn, referenced;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t p = size_t(y) * w + x;
        ++drawn[tag[p]];
        ++referenced[refTag[p]];
        if (tag[p] == refTag[p]) continue;
        ++o.wrongChart;
        bool seam = false;
        for (int dy = -kSeamPixels; dy <= kSeamPixels && !seam; ++dy)
          for (int dx = -kSeamPixels; dx <= kSeamPixels && !seam; ++dx) {
            const int u = std::clamp(x + dx, 0, w - 1), v = std::clamp(y + dy, 0, h - 1);
            seam = refTag[size_t(v) * w + u] != refTag[p];
          }
        o.wrongInside += !seam;
      }
    // Charts with a share of the view worth naming.
    for (const auto &d : drawn)
      if (d.first >= 0 && d.second * 1000 > o.pixels) o.drawnTags.insert(d.first);
    for (const auto &d : referenced)
      if (d.first >= 0 && d.second * 1000 > o.pixels) o.referenceTags.insert(d.first);
    placement(tag, index, refTag, refIndex, w, h, o);
    if (c.sameAsAlone) sameAsAlone(set, c, picture, tag);
    return o;
  }

  // Tiles wholly of one chart in both pictures, with some pattern to them,
  // find the shift that lays the quilt's colours best on the reference's.
  static void placement(const std::vector<int> &tag, const std::vector<int> &index,
                        const std::vector<int> &refTag, const std::vector<int> &refIndex, int w,
                        int h, Outcome &o) {
    for (int ty = kWidestShift; ty + kTile + kWidestShift <= h; ty += kTile)
      for (int tx = kWidestShift; tx + kTile + kWidestShift <= w; tx += kTile) {
        const int chart = tag[size_t(ty) * w + tx];
        bool whole = chart >= 0;
        std::map<int, int> colours;
        for (int y = ty - kWidestShift; whole && y < ty + kTile + kWidestShift; ++y)
          for (int x = tx - kWidestShift; whole && x < tx + kTile + kWidestShift; ++x) {
            const size_t p = size_t(y) * w + x;
            whole = tag[p] == chart && refTag[p] == chart;
            ++colours[refIndex[p]];
          }
        // A tenth of the tile off its commonest colour: lines one way only,
        // or a glyph or two, would place it in one direction or not at all.
        int commonest = 0;
        for (const auto &c : colours) commonest = std::max(commonest, c.second);
        const int all = (kTile + 2 * kWidestShift) * (kTile + 2 * kWidestShift);
        if (!whole || (all - commonest) * 10 < all) continue;
        long long best = -1;
        int bestShift = 0;
        for (int dy = -kWidestShift; dy <= kWidestShift; ++dy)
          for (int dx = -kWidestShift; dx <= kWidestShift; ++dx) {
            long long wrong = 0;
            for (int y = ty; y < ty + kTile; ++y)
              for (int x = tx; x < tx + kTile; ++x)
                wrong += index[size_t(y) * w + x] != refIndex[size_t(y + dy) * w + x + dx];
            const int shift = std::max(std::abs(dx), std::abs(dy));
            if (best < 0 || wrong < best || (wrong == best && shift < bestShift))
              best = wrong, bestShift = shift;
          }
        ++o.tiles;
        o.worstShift = std::max(o.worstShift, bestShift);
      }
  }

  // Each pixel of the quilt is the pixel its chart draws alone for the view.
  void sameAsAlone(const std::vector<Member> &set, const Case &c, const wxImage &picture,
                   const std::vector<int> &tag) {
    for (size_t k : c.members) {
      const wxImage alone = render("'" + set[k].twin.bap + "'", c, nullptr);
      ASSERT_TRUE(alone.IsOk());
      long long wrong = 0, compared = 0;
      for (int y = 0; y < c.view.height; ++y)
        for (int x = 0; x < c.view.width; ++x) {
          if (tag[size_t(y) * c.view.width + x] != set[k].twin.tag) continue;
          ++compared;
          wrong += picture.GetRed(x, y) != alone.GetRed(x, y) ||
                   picture.GetGreen(x, y) != alone.GetGreen(x, y) ||
                   picture.GetBlue(x, y) != alone.GetBlue(x, y);
        }
      EXPECT_EQ(wrong, 0) << set[k].twin.bap << " of " << compared << " pixels";
    }
  }

  void runTable(const std::vector<Member> &set, const std::vector<Case> &cases) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const Outcome o = check(set, c);
      std::printf("[ table ] %-44s charts %zu, other chart %.3f %% (%lld inside), "
                  "worst shift %d px over %d tiles\n",
                  c.name.c_str(), o.drawnTags.size(), 100.0 * o.wrongChart / o.pixels,
                  o.wrongInside, o.worstShift, o.tiles);
      EXPECT_LE(o.wrongChart * 200, o.pixels) << "more than 0.5 % of the pixels";
      EXPECT_EQ(o.wrongInside, 0) << "pixels away from every seam show another chart";
      EXPECT_LE(o.worstShift, c.shiftBar);
      EXPECT_GT(o.tiles, 0);
      EXPECT_EQ(o.drawnTags, o.referenceTags);
    }
  }

  kavtest::KavhostFolder m_host{"kav-quilt"};
  const std::string m_dir = m_host.path();
};

// Charts on a Mercator plane, turned by their skew, with REF points from PROJ.
TwinChart planeTwin(const std::string &stem, const placement::PlaneChart &c, int tag) {
  TwinChart twin;
  EXPECT_TRUE(quiltref::writeTwin(
      placement::planeDraft(c, placement::refGrid(c.width, c.height, 1), false), tag, stem, &twin));
  return twin;
}

// A pair 40 degrees apart, an inset of a third skew across them, and an
// unskewed pair; views north-up and turned.
TEST_F(QuiltTest, GeneratedChartsLandWhereGdalPutsThem) {
  const std::vector<Member> set = {
      member(planeTwin(m_dir + "/wide", mercatorPlane(1000, 800, 40000, 0, 50.330, -4.150), 0)),
      member(planeTwin(m_dir + "/turned", mercatorPlane(900, 700, 20000, 40, 50.334, -4.134), 1)),
      member(planeTwin(m_dir + "/inset", mercatorPlane(400, 300, 8000, 75, 50.3345, -4.1395), 2)),
      member(planeTwin(m_dir + "/square", mercatorPlane(800, 600, 20000, 0, 50.337, -4.140), 3)),
      member(planeTwin(m_dir + "/large", mercatorPlane(3000, 2400, 40000, 30, 50.20, -4.00), 4)),
  };
  const double wide = set[0].nativePpm, inset = set[2].nativePpm;
  const ViewGrid seam{50.333, -4.138, wide, 0, 640, 480};
  ViewGrid turned = seam, other = seam, atInset{50.3345, -4.1395, inset / 2, 0, 640, 480};
  turned.rotation = 40;
  other.rotation = -25;
  ViewGrid insetTurned = atInset;
  insetTurned.rotation = 75;
  const ViewGrid square{50.334, -4.143, wide, 0, 640, 480};
  ViewGrid squareOut = square, squareOdd = square;
  squareOut.ppm = wide / 2;
  squareOdd.ppm = wide * 0.7;
  // On the inset's east edge, the wide chart enlarged 33 times, beyond the
  // 32 it may be. GDAL cuts a chart at its own pixels' centres, so the seam
  // is a chart pixel wide here: the window is large enough to keep it a
  // small part.
  const ViewGrid enlarged{50.33361, -4.13913, wide * 33, 0, 640, 480};
  // The large chart a sixth of its resolution, under-zoomed: still more
  // than four times the window.
  const ViewGrid underzoom{50.20, -4.00, set[4].nativePpm / 6, 30, 112, 96};
  runTable(set, {
                    {"pair 40 degrees apart, north-up", {0, 1}, seam, false},
                    {"pair, turned as the turned chart", {0, 1}, turned, true},
                    {"pair, turned -25 degrees", {0, 1}, other, true},
                    {"pair, turned -25 degrees, after a pan", {0, 1}, other, true, false, 2, true},
                    {"inset of a third skew, north-up", {0, 1, 2}, atInset, false},
                    {"inset, turned as the inset", {0, 1, 2}, insetTurned, true},
                    {"unskewed pair, north-up", {0, 3}, square, false, true},
                    {"unskewed pair, zoomed out twice", {0, 3}, squareOut, false, true},
                    {"unskewed pair, between preferred scales", {0, 3}, squareOdd, false, true},
                    {"unskewed pair, zoomed out twice, after a pan", {0, 3}, squareOut, false, false,
                     2, true},
                    {"large chart under-zoomed, turned as it lies", {4}, underzoom, true},
                    // The turned chart enlarged 16.5 times: a quarter of its pixel.
                    {"inset's edge, the wide chart past its enlargement", {0, 1, 2}, enlarged,
                     false, false, 4},
                });
}

// The pixels of a chart whose grid lies as the view does are copied as the
// chart draws them, whatever the view's rotation: the turned chart in a view
// turned as it lies is the turned chart drawn alone.
TEST_F(QuiltTest, AChartLyingAsTheViewIsCopiedPixelForPixel) {
  const Member turned =
      member(planeTwin(m_dir + "/turned", mercatorPlane(900, 700, 20000, 40, 50.334, -4.134), 1));
  Case c{"turned chart, chart-up", {0}, {50.334, -4.134, turned.nativePpm / 2, 40, 400, 300}, true};
  std::string line;
  const wxImage quilt = render("'" + turned.twin.bap + "'", c, &line);
  c.rotationGiven = false;
  const wxImage alone = render("'" + turned.twin.bap + "'", c, nullptr);
  ASSERT_TRUE(quilt.IsOk() && alone.IsOk());
  long long wrong = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      wrong += quilt.GetRed(x, y) != alone.GetRed(x, y) ||
               quilt.GetGreen(x, y) != alone.GetGreen(x, y);
  EXPECT_EQ(wrong, 0);
  EXPECT_NE(line.find("\"charts\""), std::string::npos) << "a rotation asked draws as a quilt";
}

// The public charts: one as published, one turned 40 degrees and drawn at
// twice the detail across its east half, and an inset turned 75 degrees on
// the turned one's south edge.
class RealQuiltTest : public QuiltTest {
 protected:
  struct Similarity {
    XY from, to;  // plane centre before and after
    double scale, turn;
  };

  // Every REF and PLY position taken through the similarity on a Mercator
  // plane (PROJ), the polynomials left out so that the REF points alone
  // place the chart for GDAL and kavhost alike.
  realchart::HeaderLines moved(const realchart::HeaderLines &lines, const Similarity &s,
                               int scaleDenominator) {
    std::vector<XY> lonLat;
    for (const std::string &l : lines) {
      const std::vector<double> n = realchart::numbersOf(l);
      if ((realchart::startsWith(l, "REF/") && n.size() >= 5) ||
          (realchart::startsWith(l, "PLY/") && n.size() >= 3))
        lonLat.push_back({n.back(), n[n.size() - 2]});
    }
    const std::vector<XY> plane = kavtest::projTransform(kavtest::kWgs84LonLat, kPlane, lonLat);
    std::vector<XY> turned;
    const double c = std::cos(s.turn * M_PI / 180), k = std::sin(s.turn * M_PI / 180);
    for (const XY &p : plane) {
      const double e = (p.x - s.from.x) * s.scale, n = (p.y - s.from.y) * s.scale;
      turned.push_back({s.to.x + e * c + n * k, s.to.y - e * k + n * c});
    }
    const std::vector<XY> out = kavtest::projTransform(kPlane, kavtest::kWgs84LonLat, turned);
    EXPECT_EQ(out.size(), lonLat.size());
    realchart::HeaderLines result;
    size_t at = 0;
    int ref = 1, ply = 1;
    for (const std::string &l : realchart::without(lines, {"WPX/", "WPY/", "PWX/", "PWY/"})) {
      const std::vector<double> n = realchart::numbersOf(l);
      if (realchart::startsWith(l, "REF/") && n.size() >= 5 && at < out.size()) {
        result.push_back(bapfix::refLine(ref++, int(n[1]), int(n[2]), out[at].y, out[at].x));
        ++at;
      } else if (realchart::startsWith(l, "PLY/") && n.size() >= 3 && at < out.size()) {
        result.push_back(bapfix::plyLine(ply++, out[at].y, out[at].x));
        ++at;
      } else if (realchart::startsWith(l, "KNP/")) {
        const size_t sc = l.find("SC="), end = l.find(',', sc);
        result.push_back(l.substr(0, sc) + "SC=" + std::to_string(scaleDenominator) +
                         l.substr(end));
      } else {
        result.push_back(l);
      }
    }
    return result;
  }

  // The plane position of a chart pixel, from an affine fit of the REF points.
  static XY planeOfPixel(const realchart::HeaderLines &lines, double x, double y) {
    std::vector<XY> pixels, lonLat;
    for (const realchart::Ref &r : realchart::refsOf(lines))
      pixels.push_back({r.x, r.y}), lonLat.push_back({r.lon, r.lat});
    const std::vector<XY> plane = kavtest::projTransform(kavtest::kWgs84LonLat, kPlane, lonLat);
    // Least squares of e = a + b x + c y (and n alike) by the normal equations.
    double m[3][3] = {}, ve[3] = {}, vn[3] = {};
    for (size_t i = 0; i < plane.size(); ++i) {
      const double row[3] = {1, pixels[i].x, pixels[i].y};
      for (int r = 0; r < 3; ++r) {
        for (int q = 0; q < 3; ++q) m[r][q] += row[r] * row[q];
        ve[r] += row[r] * plane[i].x;
        vn[r] += row[r] * plane[i].y;
      }
    }
    const auto solve = [&m](const double *v) {
      double a[3][4];
      for (int r = 0; r < 3; ++r) {
        for (int q = 0; q < 3; ++q) a[r][q] = m[r][q];
        a[r][3] = v[r];
      }
      for (int p = 0; p < 3; ++p)
        for (int r = p + 1; r < 3; ++r) {
          const double f = a[r][p] / a[p][p];
          for (int q = p; q < 4; ++q) a[r][q] -= f * a[p][q];
        }
      double s[3];
      for (int r = 2; r >= 0; --r) {
        s[r] = a[r][3];
        for (int q = r + 1; q < 3; ++q) s[r] -= a[r][q] * s[q];
        s[r] /= a[r][r];
      }
      return std::vector<double>{s[0], s[1], s[2]};
    };
    const std::vector<double> e = solve(ve), n = solve(vn);
    return {e[0] + e[1] * x + e[2] * y, n[0] + n[1] * x + n[2] * y};
  }

  static XY lonLatOf(const XY &plane) {
    const std::vector<XY> p = kavtest::projTransform(kPlane, kavtest::kWgs84LonLat, {plane});
    return p.empty() ? XY{NAN, NAN} : p[0];
  }

  static constexpr const char *kPlane = "+proj=merc +lon_0=173 +ellps=WGS84";
};

TEST_F(RealQuiltTest, TurnedPublicChartsLandWhereGdalPutsThem) {
  const char *dir = std::getenv("KAV_REAL_CHARTS");
  if (!dir || !*dir) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  realchart::Kap kap;
  if (!realchart::readKap(std::string(dir) + "/NZ61401.KAP", &kap))
    GTEST_SKIP() << "no NZ61401.KAP in KAV_REAL_CHARTS";
  int width = 0, height = 0;
  for (const std::string &l : kap.lines)
    if (realchart::startsWith(l, "BSB/"))
      std::sscanf(l.c_str() + l.find("RA="), "RA=%d,%d", &width, &height);
  ASSERT_GT(width, 0);
  const XY centre = planeOfPixel(kap.lines, width / 2.0, height / 2.0);
  const XY east = planeOfPixel(kap.lines, width, height / 2.0);
  const double halfWidth = east.x - centre.x;
  // The turned chart, half the size, centred a half-width east of the centre.
  const Similarity toTurned{centre, {centre.x + halfWidth / 2, centre.y}, 0.5, 40};
  const realchart::HeaderLines turnedLines = moved(kap.lines, toTurned, 50000);
  // The middle of its south edge, inside the published chart, on its coast.
  const XY southEdge = planeOfPixel(turnedLines, width / 2.0, height);
  const Similarity toInset{centre, southEdge, 0.25, 75};
  const realchart::HeaderLines insetLines = moved(kap.lines, toInset, 25000);
  // Near the inset's corner nearest the published chart's centre, a
  // little inside its raster's margin.
  XY corner{NAN, NAN};
  for (const XY &p : {XY{0, 0}, XY{double(width), 0}, XY{0, double(height)},
                      XY{double(width), double(height)}}) {
    const XY q = planeOfPixel(insetLines, p.x + 0.3 * (width / 2.0 - p.x),
                              p.y + 0.3 * (height / 2.0 - p.y));
    if (!(std::hypot(q.x - centre.x, q.y - centre.y) >=
          std::hypot(corner.x - centre.x, corner.y - centre.y)))
      corner = q;
  }
  TwinChart published, turned, inset;
  ASSERT_TRUE(quiltref::writeTwin(kap, realchart::without(kap.lines, {"WPX/", "WPY/", "PWX/", "PWY/"}),
                                  0, m_dir + "/published", &published));
  ASSERT_TRUE(quiltref::writeTwin(kap, turnedLines, 1, m_dir + "/turned", &turned));
  ASSERT_TRUE(quiltref::writeTwin(kap, insetLines, 2, m_dir + "/inset", &inset));
  const std::vector<Member> set = {member(published), member(turned), member(inset)};
  const double native = set[0].nativePpm;
  const XY seam = lonLatOf(southEdge), insetCorner = lonLatOf(corner);
  const ViewGrid pair{seam.y, seam.x, native * 0.8, 0, 800, 600};
  ViewGrid pairTurned = pair, pairOther = pair;
  pairTurned.rotation = 40;
  pairOther.rotation = -30;
  ViewGrid atInset{insetCorner.y, insetCorner.x, set[2].nativePpm / 4 * 1.01, 0, 800, 600};
  ViewGrid insetTurned = atInset;
  insetTurned.rotation = 75;
  // The published chart at a sixth of its resolution, under-zoomed: over
  // four times the window still. A rotation asked (north-up) makes one
  // chart a quilt of itself, cut to its coverage.
  const ViewGrid underzoom{seam.y, seam.x, native / 6, 0, 400, 300};
  runTable(set, {
                    {"public pair 40 degrees apart, north-up", {0, 1}, pair, false},
                    {"public pair, turned as the turned chart", {0, 1}, pairTurned, true},
                    {"public pair, turned -30 degrees", {0, 1}, pairOther, true},
                    {"public inset of a third skew, north-up", {0, 1, 2}, atInset, false},
                    {"public inset, turned as the inset", {0, 1, 2}, insetTurned, true},
                    {"public chart under-zoomed, north-up", {0}, underzoom, true},
                });
}

}  // namespace
