// kavhost as a shell user runs it: usage on request, a usage error that
// names the wrong option, values checked before anything is drawn or
// written, failures that say what failed, and a standard error that holds
// only what the user should read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavhost_cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using kavtest::readFile;

using kavtest::HostRun;
using kavtest::KavhostCliTest;

// Centre of the fixture chart, which spans 50.3 to 50.4 N and 4.2 to 4.05 W. Together with the
// chart these are the options a render needs except -o, so a case can add one wrong option and
// have it be the only thing at fault.
constexpr char kCentre[] = "--center 50.35,-4.125 --ppm 0.05 --size 320x240";

// Kept by hand: both help loops below run over this list, so a new command goes untested until it
// is added here.
const char *const kCommands[] = {"plugin", "info",  "scan",     "render", "thumbnail",
                                 "bits",   "topix", "tolatlon", "view",   "shop"};

// Collects ways of asking for help, runs each one, then looks into the general help for the global
// options and the commands.
TEST_F(KavhostCliTest, HelpGoesToStandardOutputWithStatusZero) {
  std::vector<std::string> asks = {"--help", "-h", "--headless --help"};
  for (const char *command : kCommands) asks.push_back(std::string(command) + " --help");
  // Help wins over an incomplete command line: this one lacks --ppm, --size and -o, and CHART
  // names no file.
  asks.push_back("render CHART --center 1,2 -h");
  for (const std::string &ask : asks) {
    SCOPED_TRACE(ask);
    const HostRun run = kavhost(ask);
    EXPECT_EQ(run.status, 0);
    // Searching backwards from position 0 can match only at the very start, so a warning printed
    // ahead of the usage text fails here.
    EXPECT_EQ(run.out.rfind("usage: kavhost ", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
  const std::string all = kavhost("--help").out;
  for (const char *option : {"--plugin", "--config", "--data-dir", "--verbose", "--headless"})
    EXPECT_NE(all.find(option), std::string::npos) << option;
  // The line break and two blanks tie the match to the start of an entry in the command list; a
  // bare search would also accept a word such as "info" or "view" in running text.
  for (const char *command : kCommands)
    EXPECT_NE(all.find(std::string("\n  ") + command), std::string::npos) << command;
  EXPECT_NE(kavhost("render --help").out.find("--ppm P "), std::string::npos);
}

// Each wrong command line fails with status 2 and a line naming what is
// wrong, before a chart is opened or a file written.
TEST_F(KavhostCliTest, AUsageErrorNamesTheOptionThatIsMissingOrWrong) {
  // The closing blank lets the next option be appended directly. Later in this test the loop
  // variable of the same name hides this string.
  const std::string c = "'" + chart() + "' ";
  const std::string png = "-o '" + path("out.png") + "'";
  const std::string rawFile = path("out.raw");
  const std::string raw = "-o '" + rawFile + "'";
  // Most rows break one thing and leave the rest valid, so the message can only come from that
  // fault. Where several options are missing, the row also fixes which is named first: with only a
  // chart and -o, it is --center. Limits are tried just past the edge, as 16385 against a largest
  // side of 16384, and 1e999 is too large for a double, so it must be refused like inf.
  const struct {
    std::string args;
    // Looked for anywhere in standard error, so a row may quote just the part that matters, such
    // as the rejected value in quotes.
    const char *says;
  } cases[] = {
      {"", "kavhost: no command given"},
      {"--frob plugin", "kavhost: unknown option --frob"},
      {"--config", "kavhost: option --config needs a value"},
      {"nosuch", "kavhost: unknown command nosuch"},
      {"plugin extra", "usage: kavhost plugin"},
      {"info", "kavhost info: no chart given"},
      {"info " + c + "--rect 0,0,1,1", "kavhost info: takes no option --rect"},
      {"scan", "kavhost scan: no folder given"},
      {"topix " + c + c, "kavhost topix: takes one chart, not 2"},
      {"render " + c + png, "kavhost render: option --center is missing"},
      {"render " + c + "--center 1,2 --ppm 1 " + png, "option --size is missing"},
      {"render " + c + kCentre, "kavhost render: option -o is missing"},
      {"render " + c + "--center 95,0 --ppm 1 --size 9x9 " + png,
       "--center: latitude 95 is not within -90 to 90"},
      {"render " + c + "--center -90.5,0 --ppm 1 --size 9x9 " + png,
       "latitude -90.5 is not within"},
      {"render " + c + "--center 50 --ppm 1 --size 9x9 " + png, "--center takes LAT,LON"},
      {"render " + c + "--center 50,1,2 --ppm 1 --size 9x9 " + png, "--center takes LAT,LON"},
      {"render " + c + "--center nan,0 --ppm 1 --size 9x9 " + png, "not 'nan,0'"},
      {"render " + c + "--center 0,inf --ppm 1 --size 9x9 " + png, "not '0,inf'"},
      {"render " + c + "--center 1e999,0 --ppm 1 --size 9x9 " + png, "--center takes"},
      {"render " + c + "--center 0,0 --ppm 0 --size 9x9 " + png, "--ppm takes a finite number"},
      {"render " + c + "--center 0,0 --ppm -1 --size 9x9 " + png, "not '-1'"},
      {"render " + c + "--center 0,0 --ppm nan --size 9x9 " + png, "not 'nan'"},
      {"render " + c + "--center 0,0 --ppm 1e999 --size 9x9 " + png, "not '1e999'"},
      {"render " + c + "--center 0,0 --ppm x --size 9x9 " + png, "not 'x'"},
      {"render " + c + "--center 0,0 --ppm 1 --size 0x9 " + png, "--size takes WIDTHxHEIGHT"},
      {"render " + c + "--center 0,0 --ppm 1 --size 9x " + png, "not '9x'"},
      {"render " + c + "--center 0,0 --ppm 1 --size 2.5x9 " + png, "not '2.5x9'"},
      {"render " + c + "--center 0,0 --ppm 1 --size -5x9 " + png, "not '-5x9'"},
      {"render " + c + "--center 0,0 --ppm 1 --size 16385x9 " + png, "1 to 16384"},
      {"render " + c + "--center 0,0 --ppm 1 --size 9x99999999999 " + png, "not '9x9999"},
      {"render " + c + kCentre + " --scheme purple " + png, "--scheme takes rgb, day, dusk"},
      {"render " + c + kCentre + " --rotation north " + png, "--rotation takes a finite number"},
      {"render " + c + "--frames f.txt --center 1,2 --size 9x9", "--center does not go with"},
      {"render " + c + "--frames f.txt --scale 5000 --size 9x9", "--scale does not go with"},
      {"render " + c + "--center 0,0 --size 9x9 " + png, "option --ppm or --scale is missing"},
      {"render " + c + "--center 0,0 --ppm 1 --scale 5000 --size 9x9 " + png,
       "--scale and --ppm exclude each other"},
      {"render " + c + "--center 0,0 --scale 0.5 --size 9x9 " + png,
       "--scale takes the N of 1:N, a finite number of at least 1, not '0.5'"},
      {"render " + c + "--center 0,0 --scale inf --size 9x9 " + png, "not 'inf'"},
      {"view " + c + "--scale 1:5000", "kavhost view: --scale takes the N of 1:N"},
      {"--headless view " + c, "kavhost view: shows a window, and --headless opens none"},
      {"render " + c + kCentre + " --frob 1 " + png, "kavhost render: unknown option --frob"},
      {"render " + c + kCentre + " -o", "option -o needs a value"},
      {"thumbnail " + c + png, "kavhost thumbnail: option --size is missing"},
      {"bits " + c + raw, "kavhost bits: option --rect is missing"},
      {"bits " + c + "--rect 0,0,0,5 " + raw, "--rect takes X,Y,W,H in whole chart pixels"},
      {"bits " + c + "--rect 0,0,5 " + raw, "not '0,0,5'"},
      {"bits " + c + "--rect 0,0,1.5,2 " + raw, "not '0,0,1.5,2'"},
      {"bits " + c + "--rect 0,0,99999999999999999999,2 " + raw, "--rect takes"},
      {"bits " + c + "--rect 0,0,5,5 --subsample 0 " + raw, "--subsample takes a whole number"},
      {"bits " + c + "--rect 0,0,5,5 --subsample 1.5 " + raw, "not '1.5'"},
      {"bits " + c + "--rect 0,0,5,5 --outsize 0x5 " + raw, "--outsize takes WIDTHxHEIGHT"},
      {"bits " + c + "--rect 0,0,5,5 --outsize 2x2 --subsample 2 " + raw,
       "--subsample does not go with --outsize"},
      {"shop --user", "kavhost shop: option --user needs a value"},
      {"shop --frob", "kavhost shop: unknown option --frob"},
      {"shop --cancel-after-bytes lots", "--cancel-after-bytes takes a whole number of bytes"},
      {"shop --install --update", "--install and --update exclude each other"},
  };
  // Each row is a run of its own, and the checks do not stop the loop, so one failing row still
  // lets the others report. The output names are shared: a file wrongly written by one row also
  // fails the rows after it.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const HostRun run = kavhost(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(path("out.png")));
    EXPECT_FALSE(fs::exists(rawFile));
  }
  // None of them got as far as starting the plug-in's server.
  EXPECT_EQ(hostLog().find("starting serverd utility"), std::string::npos) << hostLog();
}

// Work that cannot be done fails with status 1 and says why; a render or a
// decode that failed never reads as a file that could not be written.
TEST_F(KavhostCliTest, EachFailureSaysWhatFailed) {
  // Three inputs that fail in different ways: a file with the .KAP ending, a folder whose name
  // ends like a chart's, and a .BAP file holding plain text.
  std::ofstream(path("bsb.KAP")) << "BSB/NA=X\r\n";
  fs::create_directories(path("folder.BAP"));
  std::ofstream(path("broken.BAP")) << "not a chart at all\n";
  const std::string c = "'" + chart() + "' ";
  // The same hint is expected from info, render, bits and topix, so a user gets the same advice
  // whichever command met the file.
  const std::string kapHint =
      "convert it to a .BAP chart first: bapmake convert " + path("bsb.KAP");
  // /dev/full opens normally and fails on writing with "No space left", which tests the write
  // itself and not just the opening of the file. The --rect rows sit right at the edge: the
  // chart's columns run from 0 to 639, so x 640 is the first one outside, and a 10 pixel wide
  // rectangle at -10 ends at column -1.
  const struct {
    std::string args;
    // A std::string here, since most of these messages contain a path known only at run time.
    std::string says;
  } cases[] = {
      {"info '" + path("bsb.KAP") + "'", kapHint},
      {"render '" + path("bsb.KAP") + "' " + kCentre + " -o '" + path("o.png") + "'", kapHint},
      {"bits '" + path("bsb.KAP") + "' --rect 0,0,5,5 -o '" + path("o.raw") + "'", kapHint},
      {"topix '" + path("bsb.KAP") + "'", kapHint},
      {"info '" + path("folder.BAP") + "'", path("folder.BAP") + " is a folder, not a chart file"},
      {"render '" + path("folder.BAP") + "' " + kCentre + " -o '" + path("o.png") + "'",
       path("folder.BAP") + " is a folder without any .BAP chart below it"},
      {"render '" + path("none.BAP") + "' " + kCentre + " -o '" + path("o.png") + "'",
       "cannot read " + path("none.BAP") + ": No such file or directory"},
      {"render '" + path("broken.BAP") + "' " + kCentre + " -o '" + path("o.png") + "'",
       "kavhost render: chart cannot be opened: " + path("broken.BAP") + " (KAV_PI: "},
      {"render " + c + kCentre + " -o '" + path("nowhere/o.png") + "'",
       "cannot write " + path("nowhere/o.png") + ": there is no folder " + path("nowhere/")},
      {"render " + c + kCentre + " -o '" + path("folder.BAP") + "'", "it is a folder"},
      {"render " + c + kCentre + " -o /dev/full", "cannot write /dev/full: No space left"},
      {"thumbnail " + c + "--size 60x40 -o /dev/full", "cannot write /dev/full: No space left"},
      {"bits " + c + "--rect 0,0,640,480 -o /dev/full", "cannot write /dev/full: No space left"},
      {"bits " + c + "--rect 640,0,10,10 -o '" + path("o.raw") + "'",
       "kavhost bits: --rect lies wholly outside the chart's 640x480 pixels"},
      {"bits " + c + "--rect -10,-10,10,10 -o '" + path("o.raw") + "'", "wholly outside"},
      {"render " + c + "--frames '" + path("none.txt") + "' --size 9x9",
       "cannot read frames from " + path("none.txt")},
      {"scan '" + path("none") + "'", "kavhost scan: no such folder: " + path("none")},
  };
  // Status 1 sets failed work apart from the status 2 of a wrong command line. No row may leave
  // o.png or o.raw behind, not even one that fails after the chart was opened.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const HostRun run = kavhost(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(path("o.png")));
    EXPECT_FALSE(fs::exists(path("o.raw")));
  }
  // A frames file whose position is off the globe is refused like --center.
  std::ofstream(path("frames.txt")) << "50.35 -4.125 0.05\n91 0 0.05\n";
  // The first line of the frames file is valid, so the refusal has to come from latitude 91 in the
  // second. The status is 1 and not 2 because the fault lies in a file's content, not in the
  // command line.
  const HostRun frames =
      kavhost("render " + c + "--frames '" + path("frames.txt") + "' --size 9x9");
  EXPECT_EQ(frames.status, 1);
  EXPECT_NE(frames.err.find("latitude within -90 to 90"), std::string::npos) << frames.err;
}

// Reads the whole chart once as the reference, then compares each clipped rectangle with it row by
// row.
TEST_F(KavhostCliTest, BitsWritesThePartOfTheRectangleOnTheChart) {
  const std::string c = "'" + chart() + "' ";
  ASSERT_EQ(kavhost("bits " + c + "--rect 0,0,640,480 -o '" + path("whole.raw") + "'").status, 0);
  const std::string whole = readFile(path("whole.raw"));
  // Three bytes for each pixel with no header and no row padding: 640 x 480 x 3 = 921600. The
  // offsets computed below rely on this layout.
  ASSERT_EQ(whole.size(), size_t(640 * 480 * 3));
  // Rectangles reaching past the chart, a huge one among them: the part on
  // the chart is written, the same bytes as in the whole chart's pixels.
  const struct {
    const char *rect;
    // What is left after clipping to 640x480. The first rectangle ends at 700,500 and is cut to
    // 640,480, leaving 40x80; the second ends at 5,3 and starts at 0,0, leaving 5x3. The huge
    // values do not fit in 32 bits, so the clipping has to be done in wider numbers.
    int x, y, w, h;
  } cases[] = {{"600,400,100,100", 600, 400, 40, 80},
               {"-5,-7,10,10", 0, 0, 5, 3},
               {"0,0,99999999999,99999999999", 0, 0, 640, 480},
               {"-99999999999,470,999999999999,99", 0, 470, 640, 10}};
  for (const auto &r : cases) {
    SCOPED_TRACE(r.rect);
    const HostRun run =
        kavhost("bits " + c + "--rect " + r.rect + " -o '" + path("part.raw") + "'");
    // Must stop the test on failure: part.raw is reused, and the previous row's file would
    // otherwise be compared.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"rect\":[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                           std::to_string(r.w) + "," + std::to_string(r.h) + "]"),
              std::string::npos)
        << run.out;
    const std::string part = readFile(path("part.raw"));
    // Checked before the rows are cut out, because substr throws when its start lies past the end.
    ASSERT_EQ(part.size(), size_t(r.w * r.h * 3));
    // The part is packed at its own width, while the reference has 640 pixels to a row. For the
    // first rectangle, row 0 starts at byte (400 * 640 + 600) * 3 = 769800 of the whole and at
    // byte 0 of the part.
    for (int row = 0; row < r.h; ++row)
      ASSERT_EQ(part.substr(size_t(row * r.w * 3), size_t(r.w * 3)),
                whole.substr((size_t(r.y + row) * 640 + r.x) * 3, size_t(r.w * 3)))
          << row;
  }
}

TEST_F(KavhostCliTest, RenderPrintsALineForItsPictureAndLongitudesWrap) {
  // Leaves out --center, which each run below adds for itself.
  const std::string c = "'" + chart() + "' --ppm 0.05 --size 320x240 ";
  const HostRun run = kavhost("render " + c + "--center 50.35,-4.125 -o '" + path("a.png") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string png = readFile(path("a.png"));
  EXPECT_EQ(png.substr(0, 4), "\x89PNG");
  const std::vector<std::string> lines = kavtest::lines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  // Compares only up to "ms", since the time differs from run to run. The reported byte count must
  // equal the size of the file on disk.
  EXPECT_EQ(lines[0].rfind("{\"path\":\"" + chart() + "\",\"output\":\"" + path("a.png") +
                               "\",\"width\":320,\"height\":240,\"bytes\":" +
                               std::to_string(png.size()) + ",\"ms\":",
                           0),
            0u)
      << lines[0];
  EXPECT_GE(kavtest::jsonNumber(lines[0], "ms"), 0);
  // A longitude a turn or more away is the same place.
  for (const char *lon : {"355.875", "-364.125", "715.875"}) {
    SCOPED_TRACE(lon);
    // The three longitudes are -4.125 plus 360, minus 360 and plus 720. These values are exact in
    // binary, so wrapping them need not round, and the pictures can be compared byte for byte.
    ASSERT_EQ(
        kavhost("render " + c + "--center 50.35," + lon + " -o '" + path("b.png") + "'").status, 0);
    EXPECT_EQ(readFile(path("b.png")), png);
  }
}

TEST_F(KavhostCliTest, ScanFindsChartsWhateverTheirEndingsCase) {
  const bapfix::BapDraft draft = bapfix::makeMercatorChart();
  fs::create_directories(path("set/inner"));
  // All five files hold the same valid chart, so only the ending decides. Opening d.KAP or e.txt
  // as well would raise the count above the expected 3.
  for (const char *name : {"set/a.BAP", "set/b.bap", "set/inner/c.Bap", "set/d.KAP", "set/e.txt"})
    ASSERT_TRUE(bapfix::writeBap(path(name), draft));
  expectScanFinds("set", {"set/a.BAP", "set/b.bap", "set/inner/c.Bap"});
}

// Links to folders within the folder are followed, and a folder is read
// once however many links lead to it: a link back up would otherwise
// repeat every chart. Links that lead out of the folder (one to "/" would
// walk the whole file system) are named and not followed.
TEST_F(KavhostCliTest, ScanReadsEveryFolderOnceThroughLinksAndLoops) {
  const bapfix::BapDraft draft = bapfix::makeMercatorChart();
  fs::create_directories(path("set/inner"));
  fs::create_directories(path("other"));
  for (const char *name : {"set/a.BAP", "set/inner/c.BAP", "other/z.BAP"})
    ASSERT_TRUE(bapfix::writeBap(path(name), draft));
  // A relative link target is resolved from the link's own folder, so this one leads from
  // set/inner back to set and closes a loop.
  fs::create_directory_symlink("..", path("set/inner/up"));
  fs::create_directory_symlink(path("set/inner"), path("set/again"));
  // The folder "other" lies beside "set", not in it. Following this link would find z.BAP and make
  // the count 3 instead of 2.
  fs::create_directory_symlink(path("other"), path("set/linked"));
  fs::create_directory_symlink("/", path("set/root"));
  expectScanFinds("set", {"set/a.BAP", "set/inner/c.BAP"});
  // Scans again because expectScanFinds does not hand back its run, and the warnings are on
  // standard error.
  const HostRun run = kavhost("scan '" + path("set") + "'");
  for (const char *link : {"set/linked", "set/root"})
    EXPECT_NE(run.err.find("kavhost scan: warning: not followed: " + path(link) +
                           " is a link that leads out of the folder"),
              std::string::npos)
        << run.err;
  // A link that stays within the folder is no cause for a warning, even though its target is also
  // reached directly.
  EXPECT_EQ(run.err.find(path("set/again")), std::string::npos) << run.err;
}

// Looks for the same messages in both places: the log after a quiet run, and standard error with
// --verbose.
TEST_F(KavhostCliTest, StandardErrorHoldsOnlyWhatTheUserShouldRead) {
  const HostRun quiet = kavhost("info '" + chart() + "'");
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  // The link's and the supervisor's messages are kept in the host's log.
  const std::vector<std::string> messages = {"Path to serverd is: ", "Could not open pipe. GLE=2",
                                             "Sending 769 byte message", "kav_pi: Shutdown_server"};
  // Read before the verbose run, so the messages must have been logged by the quiet one. The
  // failed pipe opening is among them although that run ended with status 0.
  for (const std::string &message : messages)
    EXPECT_NE(hostLog().find(message), std::string::npos) << message;
  const HostRun verbose = kavhost("--verbose info '" + chart() + "'");
  ASSERT_EQ(verbose.status, 0);
  for (const std::string &message : messages)
    EXPECT_NE(verbose.err.find(message), std::string::npos) << message;
  // --verbose adds to standard error only; a script reading standard output still gets its single
  // result line.
  EXPECT_EQ(kavtest::lines(verbose.out).size(), 1u) << verbose.out;
}

TEST_F(KavhostCliTest, RelativeHostFoldersAreTakenFromTheCurrentFolder) {
  // Only the folder to change into is made here; the data folder below it has to be created by
  // kavhost itself.
  fs::create_directories(path("here"));
  const std::string kavhost = KAV_BIN_DIR "/kavhost";
  // Bypasses the fixture's own runner, since the run needs a different current folder and its own
  // --config and --data-dir. Standard error is merged into the output so that a failure shows its
  // reason.
  const kavtest::CommandRun run = kavtest::runCommand(
      "cd '" + path("here") + "' && XDG_RUNTIME_DIR='" + path("run") + "' '" + kavhost +
      "' --headless --config conf/kavhost.conf --data-dir data info '" + chart() + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.out;
  // Reads the log below "here" directly, because hostLog() looks in the fixture's data folder.
  EXPECT_NE(readFile(path("here/data/kavhost.log")).find("Path to serverd is: "),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(path("here/data/kav_pi")));
}

}  // namespace
