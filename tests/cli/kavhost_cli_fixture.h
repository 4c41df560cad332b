// kavhost run as a shell user runs it, each run with its own standard
// error, in a private folder holding a small Mercator chart.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bap_writer.h"
#include "file_text.h"
#include "kavhost_runs.h"

namespace kavtest {

struct HostRun {
  int status = -1;
  std::string out, err;
};

class KavhostCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setHostTestEnvironment();
    ASSERT_TRUE(bapfix::writeBap(chart(), bapfix::makeMercatorChart()));
  }
  // One run with its own standard error.
  HostRun kavhost(const std::string &args, const std::string &input = "") {
    const size_t before = m_host.log().size();
    const CommandRun run = m_host.run(args, input);
    return {run.status, run.out, m_host.log().substr(before)};
  }
  std::string path(const std::string &name) const { return m_host.path() + "/" + name; }
  // The 640x480 chart of 50.3 to 50.4 N, 4.2 to 4.05 W.
  std::string chart() const { return path("chart.BAP"); }
  std::string hostLog() const { return readFile(path("data/kavhost.log")); }
  // `kavhost scan` of the folder opens these charts, each once, and no other.
  void expectScanFinds(const std::string &folder, const std::vector<std::string> &charts) {
    const HostRun run = kavhost("scan '" + path(folder) + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string &name : charts)
      EXPECT_NE(run.out.find("{\"path\":\"" + path(name) + "\",\"init\":0"), std::string::npos)
          << name << run.out;
    EXPECT_NE(run.out.find("{\"count\":" + std::to_string(charts.size()) + ",\"failed\":0,"),
              std::string::npos)
        << run.out;
  }

  KavhostFolder m_host{"kav-cli"};
};

}  // namespace kavtest
