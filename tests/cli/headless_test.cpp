// With a display, commands that only read charts still open no window: a
// message box the plug-in shows becomes a line on standard error instead
// of a modal box that waits for a click nobody gives (a cron job in a
// desktop session).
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

}  // namespace
