// Long work shows its progress on standard error when that is a terminal
// (here a pseudo-terminal), and never in a log or a pipe; short work shows
// none even on a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bap_writer.h"
#include "command_run.h"
#include "file_text.h"
#include "kavhost_runs.h"
#include "layout_kap.h"
#include "terminal_run.h"

namespace {

namespace fs = std::filesystem;

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { kavtest::setHostTestEnvironment(); }
  std::string path(const std::string &name) const { return m_host.path() + "/" + name; }
  std::string kavhost(const std::string &args) const { return m_host.command(args); }

  kavtest::KavhostFolder m_host{"kav-progress"};
};

TEST_F(ProgressTest, LongWorkShowsProgressOnATerminalOnly) {
  bapfix::MercatorChartOptions large;
  large.width = large.height = 2100;
  ASSERT_TRUE(bapfix::writeBap(path("large.BAP"), bapfix::makeMercatorChart(large)));
  ASSERT_TRUE(bapfix::writeBap(path("small.BAP"), bapfix::makeMercatorChart()));
  fs::create_directories(path("many"));
  for (int k = 0; k < 50; ++k)
    ASSERT_TRUE(
        bapfix::writeBap(path("many/c" + std::to_string(k) + ".BAP"), bapfix::makeMercatorChart()));
  // 17 MiB, past the size that shows progress.
  ASSERT_TRUE(kavtest::writeLayoutKap(path("large.KAP"), 300, 60000));
  const struct {
    std::string command;
    std::string shows;
  } cases[] = {
      {kavhost("bits '" + path("large.BAP") + "' --rect 0,0,2100,2100 -o '" + path("l.raw") + "'"),
       "kavhost bits: rows 0 of 2100 (0%)"},
      {kavhost("render '" + path("large.BAP") +
               "' --center 50.35,-4.125 --ppm 0.2 --size 2100x2100 -o '" + path("l.png") + "'"),
       "kavhost render: drawing 2100x2100, "},
      {kavhost("render '" + path("large.BAP") +
               "' --center 50.35,-4.125 --ppm 0.2 --size 2100x2100 -o '" + path("l.png") + "'"),
       "kavhost render: writing the PNG, "},
      {kavhost("scan '" + path("many") + "'"), "kavhost scan: chart 0 of 50 (0%)"},
      {KAV_BIN_DIR "/bapmake convert '" + path("large.KAP") + "'",
       "bapmake: reading 0 of 17 MB (0%)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    const kavtest::CommandRun terminal = kavtest::runOnTerminal(c.command);
    EXPECT_EQ(terminal.status, 0) << terminal.out;
    EXPECT_NE(terminal.out.find("\r\033[K" + c.shows), std::string::npos) << terminal.out;
    // Redirected, the same work prints no progress at all.
    const kavtest::CommandRun piped =
        kavtest::runCommand(c.command + " 2>'" + path("stderr.txt") + "'");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(kavtest::readFile(path("stderr.txt")), "");
  }
  // A small rectangle is done before anyone would wait for it.
  const kavtest::CommandRun small = kavtest::runOnTerminal(
      kavhost("bits '" + path("small.BAP") + "' --rect 0,0,640,480 -o '" + path("s.raw") + "'"));
  EXPECT_EQ(small.status, 0);
  EXPECT_EQ(small.out.find("rows"), std::string::npos) << small.out;
}

// A fast scan clears its line for every chart's result; it still draws it
// at most ten times a second, however fast the charts come.
TEST_F(ProgressTest, AScanRedrawsItsLineAtMostTenTimesASecond) {
  fs::create_directories(path("many"));
  for (int k = 0; k < 200; ++k)
    ASSERT_TRUE(
        bapfix::writeBap(path("many/c" + std::to_string(k) + ".BAP"), bapfix::makeMercatorChart()));
  const auto start = std::chrono::steady_clock::now();
  const kavtest::CommandRun terminal =
      kavtest::runOnTerminal(kavhost("scan '" + path("many") + "'"));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(terminal.status, 0) << terminal.out;
  size_t draws = 0;
  for (size_t at = terminal.out.find("kavhost scan: chart "); at != std::string::npos;
       at = terminal.out.find("kavhost scan: chart ", at + 1))
    draws++;
  EXPECT_GE(draws, 1u);
  EXPECT_LE(double(draws), 1 + 10 * seconds) << terminal.out;
}

}  // namespace
