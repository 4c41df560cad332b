// With a display, commands that only read charts still open no window: a
// message box the plug-in shows becomes a line on standard error instead
// of a modal box that waits for a click nobody gives (a cron job in a
// desktop session). The two commands that are windows say alike that they
// need a display, and refuse --headless whether a display is there or not.
#include <gtest/gtest.h>

#include <filesystem>

#include "xvfb_display.h"
#include "bap_writer.h"
#include "kavhost_runs.h"

namespace {

namespace fs = std::filesystem;

TEST(HeadlessTest, ChartCommandsShowNoWindowsEvenWithADisplay) {
  kavtest::setHostTestEnvironment();
  kavtest::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  kavtest::KavhostFolder host("kav-headless");
  // A host beside a plug-in without its server: the plug-in tells of the
  // missing server in a message box.
  const fs::path bin = fs::path(host.path()) / "bin";
  fs::create_directories(bin / "plugins/kav_pi");
  fs::copy_file(KAV_BIN_DIR "/kavhost", bin / "kavhost");
  fs::copy_file(KAV_PLUGIN_DIR "/libkav_pi.so", bin / "plugins/kav_pi/libkav_pi.so");
  host.setProgram((bin / "kavhost").string());
  const std::string chart = host.path() + "/chart.BAP";
  ASSERT_TRUE(bapfix::writeBap(chart, bapfix::makeMercatorChart()));
  const std::string commands[] = {
      "info '" + chart + "'",
      "render '" + chart + "' --center 50.35,-4.125 --ppm 0.05 --size 32x24 -o '" + host.path() +
          "/o.png'",
      "thumbnail '" + chart + "' --size 32x24 -o '" + host.path() + "/t.png'",
  };
  for (const std::string &command : commands) {
    SCOPED_TRACE(command);
    const size_t before = host.log().size();
    const kavtest::CommandRun run = host.run(command, "", display.name());
    // A box waiting for a click would keep the run until its time-out.
    ASSERT_EQ(run.status, 1);
    EXPECT_NE(host.log().find("messagebox: kav_pi Message: ", before), std::string::npos)
        << host.log().substr(before);
  }
}

// One form and one status for "needs a display", from view and shop alike;
// a chart that cannot be opened is named before the display is missed.
TEST(HeadlessTest, ViewAndShopNeedADisplayAndRefuseHeadless) {
  kavtest::setHostTestEnvironment();
  kavtest::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  kavtest::KavhostFolder host("kav-no-display");
  const std::string chart = host.path() + "/chart.BAP";
  ASSERT_TRUE(bapfix::writeBap(chart, bapfix::makeMercatorChart()));
  const std::string missing = host.path() + "/missing.BAP";
  const std::string refused = ": shows a window, and --headless opens none";
  const struct {
    std::string args, display;
    int status;
    std::string says, never;
  } cases[] = {
      {"view '" + chart + "'", "", 1, "kavhost view: needs a display (neither DISPLAY", "usage:"},
      {"shop", "", 1, "kavhost shop: needs a display (neither DISPLAY", "usage:"},
      {"view '" + chart + "'", ":4711", 1, "kavhost view: needs a display (DISPLAY :4711 cannot",
       "toolkit"},
      {"shop", ":4711", 1, "kavhost shop: needs a display (DISPLAY :4711 cannot", "toolkit"},
      {"view '" + missing + "'", "", 1,
       "kavhost view: cannot open chart " + missing + ": No such file or directory",
       "needs a display"},
      {"--headless view '" + chart + "'", "", 2, "kavhost view" + refused, "needs a display"},
      {"--headless view '" + chart + "'", display.name(), 2, "kavhost view" + refused,
       "needs a display"},
      {"--headless shop", display.name(), 2, "kavhost shop" + refused, "needs a display"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args + " on display '" + c.display + "'");
    const size_t before = host.log().size();
    const kavtest::CommandRun run = host.run(c.args, "", c.display);
    const std::string said = host.log().substr(before);
    EXPECT_EQ(run.status, c.status) << said;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find(c.never), std::string::npos) << said;
  }
}

}  // namespace
