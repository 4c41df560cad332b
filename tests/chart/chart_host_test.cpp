// kavhost's chart commands run as the plotter's stand-in would run them:
// a kavhost process loads the plug-in, which starts its own kavserverd.
// With KAV_REAL_CHARTS the public charts are opened, georeferenced and
// decoded, and compared with GDAL's reading of the same charts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "file_text.h"
#include "kavhost_runs.h"

namespace {

using kavtest::lines;
using kavtest::readFile;
using HostRun = kavtest::CommandRun;

// Each test writes its charts into the folder of its own KavhostFolder, runs kavhost on them, and
// judges the run by exit status, printed lines and the files it leaves. Output of one command can
// be the input of the next, as with topix and tolatlon. The tests on real charts skip themselves
// unless an environment variable names a folder, and take their expected values from the charts'
// own REF lines or from gdal_translate.
class KavhostTest : public ::testing::Test {
 protected:
  // The arguments travel as one string, so callers put single quotes round each path themselves.
  HostRun kavhost(const std::string &args, const std::string &input = "") {
    return m_host.run(args, input);
  }
  // The name may hold a subfolder, which must already exist. A failed write marks the test as
  // failed but still returns the path.
  std::string fixture(const bapfix::BapDraft &draft, const std::string &name) {
    const std::string path = m_dir + "/" + name;
    EXPECT_TRUE(bapfix::writeBap(path, draft));
    return path;
  }
  std::string stderrText() { return m_host.log(); }

  // Must stay declared before m_dir: members are initialised in declaration order, and m_dir is
  // taken from it.
  kavtest::KavhostFolder m_host{"kav-chart-host"};
  const std::string m_dir = m_host.path();
};

}  // namespace

TEST_F(KavhostTest, InfoReportsTheAccessors) {
  const std::string path = fixture(bapfix::makeMercatorChart(), "info.BAP");
  const HostRun run = kavhost("info '" + path + "'");
  ASSERT_EQ(0, run.status) << stderrText();
  const std::vector<std::string> out = lines(run.out);
  ASSERT_EQ(1u, out.size()) << run.out;
  // Looking for fragments keeps the check independent of the order of the fields and of fields
  // added later.
  for (const char *part : {"\"init\":0", "\"name\":\"FIXTURE CHART\"", "\"width\":640",
                           "\"height\":480", "\"projection\":1", "\"datum\":\"WGS84\"",
                           "\"edition_date\":\"2024-01-15\"", "\"pub_date\":\"2024\"",
                           "\"ready\":true", "\"coverage_points\":4", "\"depth_unit_id\":2"})
    EXPECT_NE(std::string::npos, out[0].find(part)) << part << " in " << out[0];

  // The second chart does not exist. Its failure must show in the exit status, yet each path still
  // gets its own output line, in the order given.
  const HostRun header = kavhost("info --header-only '" + path + "' '" + m_dir + "/none.BAP'");
  EXPECT_NE(0, header.status);
  const std::vector<std::string> both = lines(header.out);
  ASSERT_EQ(2u, both.size());
  EXPECT_NE(std::string::npos, both[0].find("\"ready\":false"));
  EXPECT_NE(std::string::npos, both[1].find("\"init\":2"));
}

TEST_F(KavhostTest, ConversionsRoundTrip) {
  const std::string path = fixture(bapfix::makeMercatorChart(), "conv.BAP");
  // The second position is the chart's lower left corner: on 640 x 480 pixels it must come out
  // near x 0, y 479, as rows count downwards.
  const HostRun pix = kavhost("topix '" + path + "'", "50.35 -4.125\n50.30 -4.20\n");
  ASSERT_EQ(0, pix.status) << stderrText();
  const std::vector<std::string> xy = lines(pix.out);
  ASSERT_EQ(2u, xy.size());
  // The printed pixels are fed back as they are, so the round trip also covers the precision of
  // the printed text.
  const HostRun back = kavhost("tolatlon '" + path + "'", pix.out);
  ASSERT_EQ(0, back.status);
  double lat, lon;
  ASSERT_EQ(2, sscanf(lines(back.out)[0].c_str(), "%lf %lf", &lat, &lon));
  // 1e-7 degrees of latitude is about a centimetre on the ground.
  EXPECT_NEAR(50.35, lat, 1e-7);
  EXPECT_NEAR(-4.125, lon, 1e-7);
  double x, y;
  ASSERT_EQ(2, sscanf(xy[1].c_str(), "%lf %lf", &x, &y));
  EXPECT_NEAR(0, x, 0.5);
  EXPECT_NEAR(479, y, 0.5);
}

TEST_F(KavhostTest, BitsRenderThumbnailAndScan) {
  const bapfix::BapDraft draft = bapfix::makeMercatorChart();
  const std::string path = fixture(draft, "all.BAP");
  const HostRun bits = kavhost("bits '" + path + "' --rect 0,0,640,480 --scheme rgb -o '" + m_dir +
                           "/all.raw'");
  ASSERT_EQ(0, bits.status) << stderrText();
  const std::string raw = readFile(m_dir + "/all.raw");
  // Three bytes a pixel and no header: 640 * 480 * 3 = 921600.
  ASSERT_EQ(size_t(640 * 480 * 3), raw.size());
  // Pixel (0, 0) has colour index 1 of the RGB table.
  const bapfix::Rgb c = bapfix::standardPalettes(7)[0].colours[draft.image.at(0, 0) - 1];
  // The cast matters where char is signed: a byte of 200 would otherwise compare as -56.
  EXPECT_EQ(c.r, (unsigned char)raw[0]);
  EXPECT_EQ(c.g, (unsigned char)raw[1]);
  EXPECT_EQ(c.b, (unsigned char)raw[2]);

  const HostRun render = kavhost("render '" + path + "' --center 50.35,-4.125 --ppm 0.05 --size 320x240 -o '" +
                             m_dir + "/view.png'");
  ASSERT_EQ(0, render.status) << stderrText();
  EXPECT_EQ("\x89PNG", readFile(m_dir + "/view.png").substr(0, 4));

  // The temporary stream is closed at the end of this statement, so the file is complete before
  // kavhost reads it.
  std::ofstream(m_dir + "/frames.txt") << "50.35 -4.125 0.05\n50.35 -4.124 0.05\n50.349 -4.124 0.05\n";
  const HostRun frames = kavhost("render '" + path + "' --size 320x240 --frames '" + m_dir + "/frames.txt'");
  ASSERT_EQ(0, frames.status) << stderrText();
  EXPECT_EQ(3u, lines(frames.out).size());
  EXPECT_NE(std::string::npos, frames.out.find("\"frame\":2"));

  const HostRun thumb = kavhost("thumbnail '" + path + "' --size 160x120 --scheme night -o '" + m_dir +
                            "/thumb.png'");
  ASSERT_EQ(0, thumb.status) << stderrText();
  EXPECT_NE(std::string::npos, thumb.out.find("\"width\":160"));

  // mkdir makes one level at a time, so the outer folder comes first.
  mkdir((m_dir + "/set").c_str(), 0700);
  mkdir((m_dir + "/set/inner").c_str(), 0700);
  fixture(draft, "set/a.BAP");
  fixture(draft, "set/inner/b.BAP");
  // The content is a valid chart, so only the file's name can keep it out of the scan.
  fixture(draft, "set/inner/c.txt");
  const HostRun scan = kavhost("scan '" + m_dir + "/set'");
  ASSERT_EQ(0, scan.status) << stderrText();
  const std::vector<std::string> out = lines(scan.out);
  // One line for each of the two charts, one of them in the nested folder, then a last line with
  // the count.
  ASSERT_EQ(3u, out.size()) << scan.out;
  EXPECT_NE(std::string::npos, out[2].find("\"count\":2"));
}

TEST_F(KavhostTest, BadUsageFails) {
  EXPECT_NE(0, kavhost("bits").status);
  EXPECT_NE(0, kavhost("render x.BAP --size 0x0").status);
  // No positions are given, so the missing chart alone has to make the command fail.
  EXPECT_NE(0, kavhost("topix '" + m_dir + "/none.BAP'").status);
}

// ---- the public charts -------------------------------------------------

namespace {

// Null when the variable is not set; tests check this before they call realChartNames, which
// builds a string from it.
const char *realCharts() { return getenv("KAV_REAL_CHARTS"); }

// Returns names without the extension, so that callers can append their own. A folder that cannot
// be listed gives an empty list, which the tests reject.
std::vector<std::string> realChartNames() {
  std::vector<std::string> names;
  const std::string list = std::string("ls '") + realCharts() + "' 2>/dev/null";
  // The length test comes first because size() - 4 would wrap round for a shorter name. "12.BAP"
  // yields "12".
  for (const std::string &name : lines(kavtest::runCommand(list).out))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".BAP")
      names.push_back(name.substr(0, name.size() - 4));
  return names;
}

struct Ref {
  double x, y, lat, lon;
};

// The REF lines of a chart's header text.
std::vector<Ref> refPoints(const std::string &path) {
  const std::string bytes = readFile(path);
  // The header text ends at the 0x1a byte; cutting there keeps image bytes from being read as
  // lines. Without that byte find returns npos and the whole file is kept.
  const std::string header = bytes.substr(0, bytes.find('\x1a'));
  std::vector<Ref> refs;
  std::istringstream in(header);
  std::string line;
  while (std::getline(in, line)) {
    Ref r;
    int index;
    // A line counts only if all five numbers parse: "REF/1,10,20,50.4,-4.2" gives x 10, y 20, lat
    // 50.4, lon -4.2. The index is read only to get past it.
    if (line.compare(0, 4, "REF/") == 0 &&
        sscanf(line.c_str() + 4, "%d,%lf,%lf,%lf,%lf", &index, &r.x, &r.y, &r.lat, &r.lon) == 5)
      refs.push_back(r);
  }
  return refs;
}

}  // namespace

TEST_F(KavhostTest, RealChartsOpenAndGeoreference) {
  if (!realCharts()) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  const std::vector<std::string> names = realChartNames();
  // Without this an empty folder would pass, as the loop would check nothing.
  ASSERT_FALSE(names.empty()) << "KAV_REAL_CHARTS holds no chart";
  for (const std::string &name : names) {
    const std::string path = std::string(realCharts()) + "/" + name + ".BAP";
    const HostRun info = kavhost("info '" + path + "'");
    ASSERT_EQ(0, info.status) << name << stderrText();
    EXPECT_NE(std::string::npos, info.out.find("\"init\":0")) << info.out;
    EXPECT_NE(std::string::npos, info.out.find("\"ready\":true")) << info.out;
    const size_t at = info.out.find("\"error_factor\":");
    ASSERT_NE(std::string::npos, at);
    // 15 is the length of the key with its quotes and colon; atof stops at the first character
    // after the number.
    EXPECT_LE(atof(info.out.c_str() + at + 15), 0.02) << name;

    const std::vector<Ref> refs = refPoints(path);
    std::ostringstream input;
    // 17 digits carry a double through text unchanged. The default of six would turn 50.123456
    // into 50.1235, some five metres off.
    input.precision(17);
    for (const Ref &r : refs) input << r.lat << " " << r.lon << "\n";
    const HostRun pix = kavhost("topix '" + path + "'", input.str());
    ASSERT_EQ(0, pix.status);
    const std::vector<std::string> xy = lines(pix.out);
    // Results are matched to REF points by position, so the counts must agree before the loop
    // indexes both.
    ASSERT_EQ(refs.size(), xy.size()) << name;
    for (size_t k = 0; k < refs.size(); k++) {
      double x, y;
      ASSERT_EQ(2, sscanf(xy[k].c_str(), "%lf %lf", &x, &y));
      EXPECT_NEAR(refs[k].x, x, 1.5) << name << " REF " << k + 1;
      EXPECT_NEAR(refs[k].y, y, 1.5) << name << " REF " << k + 1;
    }
  }
}

TEST_F(KavhostTest, RealChartBitsEqualGdal) {
  if (!realCharts()) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  if (system("command -v gdal_translate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gdal_translate is not installed";
  const std::vector<std::string> names = realChartNames();
  ASSERT_FALSE(names.empty()) << "KAV_REAL_CHARTS holds no chart";
  for (const std::string &name : names) {
    const std::string base = std::string(realCharts()) + "/" + name;
    // The header alone supplies the size, which the rectangle below needs to cover the whole
    // image.
    const HostRun info = kavhost("info --header-only '" + base + ".BAP'");
    int width = 0, height = 0;
    const size_t w = info.out.find("\"width\":"), h = info.out.find("\"height\":");
    ASSERT_NE(std::string::npos, w);
    // 8 and, below, 9 are the lengths of the keys with quotes and colon, so atoi starts at the
    // first digit.
    width = atoi(info.out.c_str() + w + 8);
    height = atoi(info.out.c_str() + h + 9);
    const std::string ours = m_dir + "/" + name + ".raw", theirs = m_dir + "/" + name + ".gdal";
    const HostRun bits = kavhost("bits '" + base + ".BAP' --rect 0,0," + std::to_string(width) + "," +
                             std::to_string(height) + " --scheme rgb -o '" + ours + "'");
    ASSERT_EQ(0, bits.status) << stderrText();
    // The palette is expanded to three bands, interleaved by pixel, to give the same R, G, B byte
    // order as the bits command writes.
    const std::string gdal = "gdal_translate -q -of ENVI -co INTERLEAVE=BIP -expand rgb '" + base +
                             ".KAP' '" + theirs + "' >/dev/null 2>&1";
    ASSERT_EQ(0, system(gdal.c_str())) << name;
    const std::string a = readFile(ours), b = readFile(theirs);
    ASSERT_EQ(b.size(), a.size()) << name;
    // Compared inside EXPECT_TRUE so that a mismatch does not print both images into the test log.
    EXPECT_TRUE(a == b) << name << ": decoded pixels differ from GDAL's";
  }
}
