// The chart's one reading of its header on the public charts in
// KAV_REAL_CHARTS, written by the test with LF, CR LF and CR-only line
// ends: against what the real kavserverd sends for the same file, against
// GDAL's reading of the published chart (gdalinfo: size, GCP pixels,
// standard parallels) and against the test's own reading of the REF lines.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "chart_fixture.h"
#include "chart_header.h"
#include "command_run.h"
#include "real_chart_variants.h"
#include "xtr1_inStream.h"

using namespace realchart;
namespace fs = std::filesystem;

namespace {

// An empty parallels list stands for a chart whose projection gdalinfo does not name as Lambert;
// the test holds that against the parsed lambert flag.
struct GdalReading {
  int width = 0, height = 0;
  std::vector<std::array<double, 2>> gcpPixels;
  std::vector<double> parallels;  // of a conic projection
};

// Picks the values out of the tool's printed text. Whatever a pattern does not find keeps its
// default, zero or empty, so it is the caller's comparisons with the parsed header that expose a
// missing value.
GdalReading gdalinfo(const std::string &path) {
  GdalReading g;
  const kavtest::CommandRun run = kavtest::runCommand("gdalinfo '" + path + "' 2>/dev/null");
  EXPECT_EQ(0, run.status) << "gdalinfo " << path;
  std::smatch m;
  if (std::regex_search(run.out, m, std::regex("Size is (\\d+), (\\d+)")))
    g.width = std::stoi(m[1]), g.height = std::stoi(m[2]);
  // A GCP entry takes two lines of output, and the pattern spans both but captures just the pair
  // before the arrow: "(120,340) -> (-75.5,36.25,0)" is kept as {120, 340}.
  const std::regex gcp("GCP\\[ *\\d+\\]: [^\\n]*\\n *\\(([-0-9.e]+),([-0-9.e]+)\\) ->");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), gcp);
       it != std::sregex_iterator(); ++it)
    g.gcpPixels.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  const std::regex parallel("standard parallel\",([-0-9.e]+)");
  if (run.out.find("Lambert Conic Conformal") != std::string::npos)
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), parallel);
         it != std::sregex_iterator(); ++it)
      g.parallels.push_back(std::stod((*it)[1]));
  return g;
}

// Binary mode keeps CR and LF exactly as written, which is what the test varies. Without a 0x1a
// byte, find gives npos and the whole file comes back.
std::string headerText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.substr(0, bytes.find('\x1a'));
}

struct LineEnd {
  const char *name, *bytes;
};
const LineEnd kLineEnds[] = {{"lf", "\n"}, {"crlf", "\r\n"}, {"cr", "\r"}};

}  // namespace

class RealChartHeaderTest : public ChartTest {};

// The records stay the same and just the bytes between them change, so the expected values are
// read once for each chart, before the loop over line ends.
TEST_F(RealChartHeaderTest, EveryLineEndReadsAsGdalAndTheServerRead) {
  const char *dir = getenv("KAV_REAL_CHARTS");
  if (!dir || !*dir) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  int charts = 0;
  for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".KAP") continue;
    Kap kap;
    ASSERT_TRUE(readKap(e.path().string(), &kap)) << e.path();
    const GdalReading gdal = gdalinfo(e.path().string());
    const std::vector<Ref> refs = refsOf(kap.lines);
    ++charts;
    for (const LineEnd &end : kLineEnds) {
      const std::string name = e.path().stem().string() + "-" + end.name;
      SCOPED_TRACE(name);
      const std::string path = s_dir + "/" + name + ".BAP";
      ASSERT_TRUE(writeVariant(kap, kap.lines, path, end.bytes));
      validate_server();
      xtr1_inStream link(path);
      ASSERT_TRUE(link.isOK());
      const HeaderReply reply{link.getHeader(), link.getPalette(), link.getRefLines(),
                              link.getPlyLines()};
      ChartHeader h;
      ASSERT_EQ(HeaderFault::None, parseChartHeader(reply, headerText(path), &h));

      EXPECT_EQ(gdal.width, h.width);
      EXPECT_EQ(gdal.height, h.height);
      // The loop below indexes all three lists with the same k, so unequal sizes have to stop the
      // test here.
      ASSERT_EQ(gdal.gcpPixels.size(), h.refs.size());
      ASSERT_EQ(refs.size(), h.refs.size());
      for (size_t k = 0; k < refs.size(); ++k) {
        // Pixels must match exactly, while latitudes and longitudes get a tolerance of 1e-9
        // degrees.
        EXPECT_EQ(gdal.gcpPixels[k][0], h.refs[k].xr) << k;
        EXPECT_EQ(gdal.gcpPixels[k][1], h.refs[k].yr) << k;
        EXPECT_NEAR(refs[k].lat, h.refs[k].latr, 1e-9) << k;
        EXPECT_NEAR(refs[k].lon, h.refs[k].lonr, 1e-9) << k;
      }
      EXPECT_EQ(!gdal.parallels.empty(), h.lambert);
      if (h.lambert) {
        ASSERT_EQ(int(gdal.parallels.size()), h.parallels.count);
        EXPECT_NEAR(gdal.parallels[0], h.parallels.first, 1e-9);
        EXPECT_NEAR(gdal.parallels[1], h.parallels.second, 1e-9);
      }
      // The server's counts of the same text: every line it sent was read.
      EXPECT_EQ(reply.record->refCount, h.refs.size() + h.refLinesLeftOut);
      EXPECT_EQ(0, h.refLinesLeftOut);
      // The parsed outline is a flat list with two numbers for each PLY line: 5 lines make 10
      // entries.
      EXPECT_EQ(reply.record->plyCount * 2, h.ply.size());
      EXPECT_EQ(reply.record->paletteCount, h.paletteLines.size());
      EXPECT_EQ(plyOf(kap.lines).size() * 2, h.ply.size());
      EXPECT_EQ(keyOf(kap.lines, "KNP", "GD"), h.geodeticDatum);
    }
  }
  // A folder without a .KAP file fails here instead of passing with nothing compared.
  EXPECT_GT(charts, 0);
}
