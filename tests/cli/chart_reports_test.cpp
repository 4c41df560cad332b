// What kavhost says of charts it cannot read, positions it cannot take and
// pictures that show nothing: the reason on standard error and in the JSON
// line, no value the plug-in never read, a warning where a picture is not
// what the user meant, and help texts that say what the commands do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavhost_cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using kavtest::HostRun;
using kavtest::KavhostCliTest;
using kavtest::readFile;

// Compared whole, both in brackets on standard error and as the JSON error value. It is spliced
// into the expected JSON as it stands, so it must hold no quote or backslash.
constexpr char kTruncated[] = "KAV_PI: chart header content error 2: truncated or not a chart";

// Binary mode and a std::string keep control bytes and zeros as they are. The temporary stream
// closes at the end of the statement, so the file is complete before a kavhost run reads it.
void writeBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The chart's row table is the file's last word's target; entries
// [first, first + count) are made to point far past the file's end.
std::string withRowsOutsideTheFile(std::string chart, int first, int count) {
  // Reads four bytes, highest first: 00 01 02 03 gives 0x00010203. The uint8_t cast matters where
  // char is signed, since a byte from 0x80 up would otherwise extend its sign over the bytes
  // already read.
  auto word = [&chart](size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | uint8_t(chart[at + k]);
    return v;
  };
  // The chart must hold at least four bytes, or the unsigned subtraction wraps round.
  const uint32_t table = word(chart.size() - 4);
  // Each entry becomes 7f 7f 7f 00, that is 0x7f7f7f00 or about 2.1 thousand million. The top bit
  // stays clear, so the offset is large and positive even when read as a signed 32-bit number.
  // With first 100 and count 10, bytes 400 to 439 of the table change; the file's length and its
  // other rows stay as they were.
  for (int row = first; row < first + count; ++row)
    for (int k = 0; k < 4; ++k) chart[table + 4 * row + k] = char(k == 3 ? 0x00 : 0x7f);
  return chart;
}

// The bytes of rows [first, first + count) zeroed, the row table left as it
// was: each of those rows then reads as row number 0 and an empty row.
std::string withRowDataZeroed(std::string chart, int first, int count) {
  auto word = [&chart](size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | uint8_t(chart[at + k]);
    return v;
  };
  const uint32_t table = word(chart.size() - 4);
  const uint32_t from = word(table + 4 * first), to = word(table + 4 * (first + count));
  std::fill(chart.begin() + from, chart.begin() + to, '\0');
  return chart;
}

// Adds to the command-line fixture a set of unreadable charts, all derived from or contrasted with
// the good chart that SetUp writes. A test has to call writeBrokenCharts for its own folder before
// it uses the names in m_broken.
class ChartReportsTest : public KavhostCliTest {
 protected:
  // Charts the plug-in cannot open, each with the reason it must give.
  void writeBrokenCharts(const std::string &folder) {
    fs::create_directories(folder);
    const std::string good = readFile(chart());
    writeBytes(folder + "/empty.BAP", "");
    writeBytes(folder + "/foreign.BAP", "\x89PNG\r\n\x1a\n not a chart at all");
    // The + 1 keeps the 0x1a byte itself, so the file ends right after it. The chart must contain
    // that byte: npos + 1 is 0, which would make this a second empty file.
    writeBytes(folder + "/header_only.BAP", good.substr(0, good.find('\x1a') + 1));
    // The cut takes away the last word, through which the row table is found, while the start of
    // the file stays intact.
    writeBytes(folder + "/half.BAP", good.substr(0, good.size() / 2));
  }
  // These names must match the files written above. Their number is also built into the count and
  // failed totals that the scan test expects.
  const std::vector<std::string> m_broken = {"empty.BAP", "foreign.BAP", "header_only.BAP",
                                             "half.BAP"};
};

TEST_F(ChartReportsTest, InfoOfAChartThatCannotBeOpenedSaysWhyAndInventsNothing) {
  writeBrokenCharts(path("broken"));
  for (const std::string &name : m_broken) {
    const std::string broken = path("broken/" + name);
    SCOPED_TRACE(broken);
    // The reason must be the same whether the whole chart is asked for or its header alone.
    for (const char *flags : {"", "--header-only "}) {
      const HostRun run = kavhost(std::string("info ") + flags + "'" + broken + "'");
      EXPECT_EQ(run.status, 1);
      // The whole of standard error is compared, so a second message or a stray log line fails the
      // test too.
      EXPECT_EQ(run.err,
                "kavhost info: chart cannot be opened: " + broken + " (" + kTruncated + ")\n");
      // Comparing the complete line shows that no name, size or scale is reported for a chart that
      // was not opened.
      EXPECT_EQ(run.out,
                "{\"path\":\"" + broken + "\",\"init\":2,\"error\":\"" + kTruncated + "\"}\n");
    }
  }
  // Of several charts, each is told of; a missing one as render tells it.
  const HostRun several = kavhost("info '" + chart() + "' '" + path("none.BAP") + "' '" +
                                  path("broken/empty.BAP") + "'");
  // One chart that fails is enough for status 1, even though the first of the three opens.
  EXPECT_EQ(several.status, 1);
  EXPECT_NE(several.err.find("kavhost info: cannot read " + path("none.BAP") +
                             ": No such file or directory\n"),
            std::string::npos)
      << several.err;
  const std::vector<std::string> lines = kavtest::lines(several.out);
  // An assertion, because the lines are indexed below. They are expected in the order of the
  // arguments.
  ASSERT_EQ(lines.size(), 3u) << several.out;
  EXPECT_NE(lines[0].find("\"init\":0,\"name\":\"FIXTURE CHART\""), std::string::npos);
  EXPECT_EQ(lines[1], "{\"path\":\"" + path("none.BAP") + "\",\"init\":2,\"error\":\"cannot read " +
                          path("none.BAP") + ": No such file or directory\"}");
  EXPECT_EQ(lines[2].find("native_scale"), std::string::npos);
}

// Unlike info, scan ends with status 0 although charts failed: a failed chart is a result of the
// scan and not a failure of the command.
TEST_F(ChartReportsTest, ScanGivesEachFailedChartsReason) {
  writeBrokenCharts(path("set"));
  fs::copy_file(chart(), path("set/good.BAP"));
  const HostRun run = kavhost("scan '" + path("set") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  // Each line is searched for in the whole output, so the test does not depend on the order in
  // which the folder is read.
  for (const std::string &name : m_broken)
    EXPECT_NE(run.out.find("{\"path\":\"" + path("set/" + name) + "\",\"init\":2,\"error\":\"" +
                           kTruncated + "\"}\n"),
              std::string::npos)
        << name << run.out;
  EXPECT_NE(run.out.find("{\"path\":\"" + path("set/good.BAP") + "\",\"init\":0,\"name\""),
            std::string::npos);
  // Four broken charts and the good copy make five.
  EXPECT_NE(run.out.find("{\"count\":5,\"failed\":4,"), std::string::npos) << run.out;
}

// The header alone gives no georeference error, depth unit number or the
// warning that comes with them: a header-only line leaves them out rather
// than print zeros a reader would take for values.
TEST_F(ChartReportsTest, HeaderOnlyLinesLeaveOutWhatTheHeaderDoesNotGive) {
  fs::create_directories(path("set"));
  fs::copy_file(chart(), path("set/chart.BAP"));
  const HostRun full = kavhost("info '" + chart() + "'");
  const HostRun header = kavhost("info --header-only '" + chart() + "'");
  const HostRun scan = kavhost("scan '" + path("set") + "'");
  for (const HostRun *run : {&full, &header, &scan}) ASSERT_EQ(run->status, 0) << run->err;
  for (const char *key : {"\"error_factor\":", "\"depth_unit_id\":", "\"extra_info\":"}) {
    SCOPED_TRACE(key);
    EXPECT_NE(full.out.find(key), std::string::npos) << full.out;
    EXPECT_EQ(header.out.find(key), std::string::npos) << header.out;
    EXPECT_EQ(scan.out.find(key), std::string::npos) << scan.out;
  }
  // What the header does give is there, with the header's values.
  for (const char *value : {"\"name\":\"FIXTURE CHART\"", "\"width\":640,\"height\":480"}) {
    EXPECT_NE(header.out.find(value), std::string::npos) << header.out;
    EXPECT_NE(scan.out.find(value), std::string::npos) << scan.out;
  }
}

// Lines topix and tolatlon refuse, each named by its number; the lines
// before it are converted.
TEST_F(ChartReportsTest, ConversionsRefuseWhatIsNoPositionOrPixel) {
  const struct {
    const char *command;
    const char *input;
    const char *says;
  } cases[] = {
      {"topix", "50.35 -4.125\n95 0\n", "kavhost topix: line 2: latitude 95 is not within -90"},
      {"topix", "50.35 -4.125\n\n-90.5 0\n", "line 3: latitude -90.5 is not within -90 to 90"},
      {"topix", "50.35 -4.125\n50 1e308\n", "line 2: longitude 1e+308 is not within"},
      {"topix", "50.35 -4.125\n1e308 0\n", "line 2: latitude 1e+308 is not within"},
      {"topix", "50.35 -4.125\n50 nan\n", "line 2: not two finite numbers (lat lon): 50 nan"},
      {"topix", "50.35 -4.125\n50 inf\n", "line 2: not two finite numbers"},
      {"topix", "50.35 -4.125\n50 1e999\n", "line 2: not two finite numbers"},
      {"topix", "50.35 -4.125\n50 1 2\n", "line 2: not two finite numbers"},
      {"topix", "50.35 -4.125\n50\n", "line 2: not two finite numbers"},
      {"tolatlon", "100 100\n1e308 0\n", "kavhost tolatlon: line 2: the pixel 1e308 0 lies"},
      {"tolatlon", "100 100\n0 -3e9\n", "line 2: the pixel 0 -3e9 lies beyond any chart"},
      {"tolatlon", "100 100\nnan 0\n", "line 2: not two finite numbers (x y): nan 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.input);
    const HostRun run = kavhost(std::string(c.command) + " '" + chart() + "'", c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Each line before the refused (last) one has its line out.
    const std::string input = c.input;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'),
              std::count(input.begin(), input.end(), '\n') - 1)
        << run.out;
  }
}

// Output line N answers input line N, so that the two can be pasted side
// by side: an empty (or blank) line in is an empty line out.
TEST_F(ChartReportsTest, ConversionsKeepOutputLinesInStepWithInput) {
  const struct {
    const char *command, *line;
  } cases[] = {{"topix", "50.35 -4.125"}, {"tolatlon", "320 240"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    const std::string program = std::string(c.command) + " '" + chart() + "'";
    const HostRun one = kavhost(program, std::string(c.line) + "\n");
    ASSERT_EQ(one.status, 0) << one.err;
    const HostRun run = kavhost(program, std::string("\n") + c.line + "\n \t\n\r\n" + c.line + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "\n" + one.out + "\n\n" + one.out);
  }
}

// All three longitudes are -4.125 after whole turns: 355.875 - 360, -364.125 + 360 and 715.875 -
// 720. Eighths are exact in binary, so the wrapping need not lose a digit and the outputs can be
// compared as text.
TEST_F(ChartReportsTest, ConversionsWrapLongitudes) {
  const HostRun plain = kavhost("topix '" + chart() + "'", "50.35 -4.125\n");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const HostRun wrapped =
      kavhost("topix '" + chart() + "'", "50.35 355.875\n50.35 -364.125\n50.35 715.875\n");
  ASSERT_EQ(wrapped.status, 0) << wrapped.err;
  EXPECT_EQ(wrapped.out, plain.out + plain.out + plain.out);
  // The chart's middle pixel: within a pixel (0.15 / 640 degrees) of its
  // middle longitude, not a turn away.
  const HostRun back = kavhost("tolatlon '" + chart() + "'", "320 240\n");
  ASSERT_EQ(back.status, 0) << back.err;
  double lat = 0, lon = 0;
  // Both numbers must be parsed, or lon would keep its initial 0 and the comparison below would
  // mislead.
  ASSERT_EQ(sscanf(back.out.c_str(), "%lf %lf", &lat, &lon), 2) << back.out;
  EXPECT_NEAR(lon, -4.125, 0.15 / 640);
}

TEST_F(ChartReportsTest, APictureThatShowsNothingOfTheChartWarns) {
  // At 0.05 pixels a metre, 320x240 pixels cover about 6.4 by 4.8 km. The centres 0.1 degree north
  // of the chart and 0.15 degree east of it are each more than 10 km from its edge, well beyond
  // half the view.
  const std::string png = " --ppm 0.05 --size 320x240 -o '" + path("o.png") + "'";
  const struct {
    const char *center;
    bool off;
  } cases[] = {{"10,10", true},
               {"50.5,-4.125", true},
               {"50.35,-3.9", true},
               {"50.35,-4.125", false},
               // The chart's corner in the view's corner: a quarter is on it.
               {"50.40,-4.05", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.center);
    const HostRun run = kavhost("render '" + chart() + "' --center " + c.center + png);
    // A picture off the chart is still written and still counts as success; the warning is the one
    // sign of it.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(path("o.png")));
    // The position must come back as it was typed, since c.center is put into the expected text
    // unchanged.
    if (c.off)
      EXPECT_EQ(run.err, std::string("kavhost render: warning: the view at ") + c.center +
                             " lies wholly off the chart; the picture is black\n");
    else
      EXPECT_EQ(run.err, "");
  }
}

// A quilt that draws none of its charts warns as a single chart does, and
// says which of the two it is: off every chart, or at a scale none of them
// is drawn at.
TEST_F(ChartReportsTest, AQuiltThatDrawsNoChartWarns) {
  fs::create_directories(path("set"));
  fs::copy_file(chart(), path("set/west.BAP"));
  bapfix::MercatorChartOptions east;
  east.west = -4.05;
  east.east = -3.90;
  east.name = "EAST CHART";
  ASSERT_TRUE(bapfix::writeBap(path("set/east.BAP"), bapfix::makeMercatorChart(east)));
  const std::string background = "; the picture is the background alone\n";
  const struct {
    const char *view;
    std::string says;
  } cases[] = {
      {"--center 10,10 --ppm 0.05", "the view at 10,10 lies wholly off the charts" + background},
      {"--center 50.35,-4.05 --ppm 1e300",
       "the view at 50.35,-4.05 is at a scale (1e+300 pixels per metre) that none of its charts "
       "is drawn at" +
           background},
      {"--center 50.35,-4.05 --ppm 1e-300",
       "the view at 50.35,-4.05 is at a scale (1e-300 pixels per metre) that none of its charts "
       "is drawn at" +
           background},
      {"--center 50.35,-4.05 --ppm 0.05", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.view);
    const HostRun run = kavhost("render '" + path("set") + "' " + c.view + " --size 320x240 -o '" +
                                path("o.png") + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.says.empty() ? "" : "kavhost render: warning: " + c.says);
    EXPECT_EQ(run.out.find("\"charts\":[]") == std::string::npos, c.says.empty()) << run.out;
  }
}

// Beyond the viewer's limits (the chart 32 times its resolution, or 64
// pixels across) a render draws at the limit and warns, instead of a black
// picture.
TEST_F(ChartReportsTest, AScaleBeyondTheViewersLimitsIsBoundedAndWarned) {
  const HostRun info = kavhost("info '" + chart() + "'");
  ASSERT_EQ(info.status, 0) << info.err;
  const double native = kavtest::jsonNumber(info.out, "native_ppm");
  const struct {
    const char *ppm, *side;
    double drawn;
  } cases[] = {{"1e+300", "closest", native * 32}, {"1e-300", "farthest", native * 64 / 640}};
  const std::string view = "render '" + chart() + "' --center 50.35,-4.125 --size 320x240 -o '";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ppm);
    const HostRun run = kavhost(view + path("asked.png") + "' --ppm " + c.ppm);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind(std::string("kavhost render: warning: ") + c.ppm +
                                " pixels per metre lies beyond the chart's " + c.side +
                                " view; drawn at ",
                            0),
              0u)
        << run.err;
    const double drawn = kavtest::jsonNumber(run.out, "ppm");
    EXPECT_NEAR(drawn, c.drawn, c.drawn * 1e-6) << run.out;
    // The same picture as one asked at the limit, which needs no warning.
    char limit[64];
    snprintf(limit, sizeof limit, "%.17g", drawn);
    const HostRun atLimit = kavhost(view + path("limit.png") + "' --ppm " + limit);
    ASSERT_EQ(atLimit.status, 0) << atLimit.err;
    EXPECT_EQ(atLimit.err, "");
    EXPECT_EQ(readFile(path("asked.png")), readFile(path("limit.png")));
  }
}

// The true scale at the centre of the fixture's Mercator chart, 640 pixels
// across 0.15 degrees of longitude: on the WGS 84 ellipsoid a chart pixel at
// 50.35 N is N cos(lat) 0.15 pi / 180 / 640 metres, N = a / sqrt(1 - e2
// sin2(lat)) the radius of curvature across the meridian, and a render
// counts 96 display pixels to the inch.
TEST_F(ChartReportsTest, RenderGivesTheTrueScaleAtTheCentreAndTakesOne) {
  const double pi = std::acos(-1.0), lat = 50.35 * pi / 180;
  const double e2 = 0.00669437999014, across = 6378137 / std::sqrt(1 - e2 * std::pow(std::sin(lat), 2));
  const double metresPerPixel = across * std::cos(lat) * 0.15 * pi / 180 / 640;
  const double nativeScale = metresPerPixel * 96 / 0.0254;
  const HostRun info = kavhost("info '" + chart() + "'");
  ASSERT_EQ(info.status, 0) << info.err;
  const double native = kavtest::jsonNumber(info.out, "native_ppm");
  const std::string view = "render '" + chart() + "' --center 50.35,-4.125 --size 320x240 -o '" +
                           path("o.png") + "' ";
  char ppm[64];
  snprintf(ppm, sizeof ppm, "--ppm %.17g", native);
  const HostRun atNative = kavhost(view + ppm);
  ASSERT_EQ(atNative.status, 0) << atNative.err;
  EXPECT_NEAR(kavtest::jsonNumber(atNative.out, "scale"), nativeScale, nativeScale * 2e-3)
      << atNative.out;
  for (const double denominator : {8000.0, 25000.0, 60000.0}) {
    SCOPED_TRACE(denominator);
    char scale[64];
    snprintf(scale, sizeof scale, "--scale %.0f", denominator);
    const HostRun run = kavhost(view + scale);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NEAR(kavtest::jsonNumber(run.out, "scale"), denominator, denominator * 2e-3) << run.out;
    const double expected = native * nativeScale / denominator;
    EXPECT_NEAR(kavtest::jsonNumber(run.out, "ppm"), expected, expected * 2e-3) << run.out;
  }
}

TEST_F(ChartReportsTest, DrawingAChartWithDamagedRowsWarns) {
  // Damages rows 100 to 109 and leaves the header and the other rows alone, so the chart still
  // opens.
  writeBytes(path("damaged.BAP"), withRowsOutsideTheFile(readFile(chart()), 100, 10));
  const std::string warning = "warning: damaged chart " + path("damaged.BAP") +
                              " (KAV_PI: chart rows could not be read, drawn black)";
  // At 0.02 pixels a metre the view is about 16 by 12 km and takes in the whole chart, the damaged
  // rows with it. The third case reads rows 200 to 299, which miss the damage and must bring no
  // warning.
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"render '" + path("damaged.BAP") + "' --center 50.35,-4.125 --ppm 0.02 --size 320x240 -o '" +
           path("o.png") + "'",
       "kavhost render: " + warning},
      {"bits '" + path("damaged.BAP") + "' --rect 0,0,640,480 -o '" + path("o.raw") + "'",
       "kavhost bits: " + warning},
      // Rows away from the damage read as they should.
      {"bits '" + path("damaged.BAP") + "' --rect 0,200,640,100 -o '" + path("o.raw") + "'", ""},
      {"render '" + chart() + "' --center 50.35,-4.125 --ppm 0.02 --size 320x240 -o '" +
           path("o.png") + "'",
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const HostRun run = kavhost(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Equality also demands a single warning, although ten rows are damaged.
    EXPECT_EQ(run.err, c.says.empty() ? "" : c.says + "\n");
  }
}

// Zeroed row data keeps its row table: every row there reads as stored row
// number 0, not its own, and is drawn as stored (black) with a warning.
TEST_F(ChartReportsTest, RowsWhoseStoredNumberIsNotTheirsWarn) {
  writeBytes(path("zeroed.BAP"), withRowDataZeroed(readFile(chart()), 100, 10));
  writeBytes(path("both.BAP"),
             withRowsOutsideTheFile(withRowDataZeroed(readFile(chart()), 100, 10), 300, 5));
  auto warning = [&](const std::string &command, const std::string &name, const char *reason) {
    return "kavhost " + command + ": warning: damaged chart " + path(name) + " (KAV_PI: chart " +
           reason + ")\n";
  };
  const char *kDamaged = "rows are damaged, their row numbers disagree";
  const char *kUnread = "rows could not be read, drawn black";
  const std::string view = " --center 50.35,-4.125 --ppm 0.02 --size 320x240 -o '" + path("o.png") + "'";
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"render '" + path("zeroed.BAP") + "'" + view, warning("render", "zeroed.BAP", kDamaged)},
      {"bits '" + path("zeroed.BAP") + "' --rect 0,0,640,480 -o '" + path("o.raw") + "'",
       warning("bits", "zeroed.BAP", kDamaged)},
      {"bits '" + path("zeroed.BAP") + "' --rect 0,200,640,100 -o '" + path("o.raw") + "'", ""},
      {"bits '" + path("both.BAP") + "' --rect 0,0,640,480 -o '" + path("o.raw") + "'",
       warning("bits", "both.BAP", kUnread) + warning("bits", "both.BAP", kDamaged)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const HostRun run = kavhost(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.says);
  }
  // Drawn as stored: the zeroed rows are black, the rows around them the chart's.
  const HostRun damaged = kavhost("bits '" + path("zeroed.BAP") + "' --rect 0,99,640,12 -o '" +
                                  path("d.raw") + "'");
  const HostRun good =
      kavhost("bits '" + chart() + "' --rect 0,99,640,12 -o '" + path("g.raw") + "'");
  ASSERT_EQ(damaged.status, 0);
  ASSERT_EQ(good.status, 0);
  const std::string d = readFile(path("d.raw")), g = readFile(path("g.raw"));
  ASSERT_EQ(d.size(), size_t(640 * 12 * 3));
  ASSERT_EQ(g.size(), d.size());
  const size_t row = 640 * 3;
  EXPECT_EQ(d.substr(0, row), g.substr(0, row));
  EXPECT_EQ(d.substr(11 * row), g.substr(11 * row));
  EXPECT_EQ(d.substr(row, 10 * row), std::string(10 * row, '\0'));
}

// Each help text's claim, held against what the command does.
TEST_F(ChartReportsTest, HelpTextsSayWhatTheCommandsDo) {
  const std::string thumbnailHelp = kavhost("thumbnail --help").out;
  EXPECT_EQ(thumbnailHelp.find("at most"), std::string::npos) << thumbnailHelp;
  EXPECT_NE(thumbnailHelp.find("at least WxH"), std::string::npos) << thumbnailHelp;
  // The 640x480 chart shrunk by the largest whole factor that keeps it at
  // least as large as asked; unscaled when it is smaller.
  const struct {
    // For 200x150 both ratios are 3.2, so the factor is 3 and 640 / 3 is rounded down to 213. For
    // 300x100 the ratios are 2.1 and 4.8; the smaller one decides, giving 2. For 700x100 the width
    // ratio is below 1, so the chart stays at full size.
    const char *size;
    int width, height;
  } thumbnails[] = {{"200x150", 213, 160},
                    {"300x100", 320, 240},
                    {"100x100", 160, 120},
                    {"640x480", 640, 480},
                    {"700x100", 640, 480}};
  for (const auto &t : thumbnails) {
    SCOPED_TRACE(t.size);
    const HostRun run =
        kavhost("thumbnail '" + chart() + "' --size " + t.size + " -o '" + path("t.png") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(kavtest::jsonNumber(run.out, "width"), t.width);
    EXPECT_EQ(kavtest::jsonNumber(run.out, "height"), t.height);
  }

  const std::string bitsHelp = kavhost("bits --help").out;
  // The help must not promise thinned-out columns: the comparison below shows that subsampling
  // works on whole rows.
  EXPECT_EQ(bitsHelp.find("every Nth pixel"), std::string::npos) << bitsHelp;
  EXPECT_NE(bitsHelp.find("the rows between are written black"), std::string::npos) << bitsHelp;
  // Ends inside an open quote, which the callers close after the file name.
  const std::string rect = " --rect 0,0,640,480 -o '";
  ASSERT_EQ(kavhost("bits '" + chart() + "'" + rect + path("all.raw") + "'").status, 0);
  ASSERT_EQ(kavhost("bits '" + chart() + "'" + rect + path("sub.raw") + "' --subsample 3").status,
            0);
  const std::string all = readFile(path("all.raw")), sub = readFile(path("sub.raw"));
  // Subsampling does not make the output smaller, so a row lies at the same offset in both files.
  ASSERT_EQ(sub.size(), all.size());
  const size_t row = 640 * 3;
  // With a step of 3, rows 0, 3, 6 and so on must match in full, and the two rows after each must
  // be zero bytes.
  for (size_t y = 0; y < 480; ++y)
    ASSERT_EQ(sub.substr(y * row, row),
              y % 3 == 0 ? all.substr(y * row, row) : std::string(row, '\0'))
        << y;
}

// A decimated copy of a rectangle, against GDAL's nearest resampling of the
// same chart's .KAP: a whole chart shrunk, a part at odd sizes, a part
// enlarged.
TEST_F(ChartReportsTest, BitsOutsizeIsGdalsNearestResampling) {
  const char *charts = getenv("KAV_REAL_CHARTS");
  if (!charts) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  if (system("command -v gdal_translate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gdal_translate is not installed";
  int checked = 0;
  for (const auto &entry : fs::directory_iterator(charts)) {
    if (entry.path().extension() != ".BAP") continue;
    const std::string bap = entry.path().string();
    const std::string kap = entry.path().parent_path() / (entry.path().stem().string() + ".KAP");
    if (!fs::exists(kap)) continue;
    ++checked;
    const HostRun info = kavhost("info --header-only '" + bap + "'");
    const int width = int(kavtest::jsonNumber(info.out, "width"));
    const int height = int(kavtest::jsonNumber(info.out, "height"));
    ASSERT_GT(width, 60) << info.out;
    const struct {
      int x, y, w, h, outW, outH;
    } cases[] = {{0, 0, width, height, 640, 480},
                 {13, 17, width / 2, height / 3, 333, 257},
                 {10, 10, 50, 40, 200, 160}};
    for (const auto &c : cases) {
      char rect[128], size[64];
      snprintf(rect, sizeof rect, "%d,%d,%d,%d", c.x, c.y, c.w, c.h);
      snprintf(size, sizeof size, "%dx%d", c.outW, c.outH);
      SCOPED_TRACE(bap + " " + rect + " " + size);
      const HostRun ours = kavhost("bits '" + bap + "' --scheme rgb --rect " + rect +
                                   " --outsize " + size + " -o '" + path("ours.raw") + "'");
      ASSERT_EQ(ours.status, 0) << ours.err;
      EXPECT_EQ(kavtest::jsonNumber(ours.out, "bytes"), 3.0 * c.outW * c.outH);
      const std::string gdal =
          "gdal_translate -q -of ENVI -co INTERLEAVE=BIP -expand rgb -r nearest"
          " -srcwin " +
          std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.w) + " " +
          std::to_string(c.h) + " -outsize " + std::to_string(c.outW) + " " +
          std::to_string(c.outH) + " '" + kap + "' '" + path("gdal.raw") + "' >/dev/null 2>&1";
      ASSERT_EQ(system(gdal.c_str()), 0);
      EXPECT_TRUE(readFile(path("ours.raw")) == readFile(path("gdal.raw")));
    }
  }
  EXPECT_GT(checked, 0) << "no chart with a .KAP beside it in " << charts;
}

}  // namespace
