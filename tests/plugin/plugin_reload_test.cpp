// The plug-in loaded, used and unloaded several times in one host process,
// as a plotter that disables and enables it does: each round starts its
// server, opens and draws charts, and DeInit with the unload gives back
// every thread, open file, mapping and server process the round took. The
// first round is the baseline, after the toolkit's own one-time setup.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/region.h>

#include <fstream>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "chart_viewports.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "plugin_loader.h"
#include "process_watch.h"
#include "temp_runtime_dir.h"

namespace {

int entriesIn(const char *folder) {
  int count = 0;
  if (DIR *dir = opendir(folder)) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// The address sanitizer's allocator maps memory of its own as the rounds
// allocate and keeps it; under it only the mappings of files are counted.
bool counted(const std::string &mapping) {
#if defined(__SANITIZE_ADDRESS__)
  return mapping.find('/') != std::string::npos;
#else
  return !mapping.empty();
#endif
}

int mappings() {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) count += counted(line);
  return count;
}

struct Footprint {
  int threads = 0;
  int files = 0;
  int maps = 0;
  size_t servers = 0;
  bool operator==(const Footprint &o) const {
    return threads == o.threads && files == o.files && maps == o.maps && servers == o.servers;
  }
};

std::ostream &operator<<(std::ostream &out, const Footprint &f) {
  return out << f.threads << " threads, " << f.files << " files, " << f.maps << " mappings, "
             << f.servers << " servers";
}

Footprint footprint() {
  const std::string pipeName = "OCPN_KAV" + std::to_string(getpid()) + "_";
  return {entriesIn("/proc/self/task"), entriesIn("/proc/self/fd"), mappings(),
          processesWithArgument(pipeName).size()};
}

class PluginReloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kavhost::HostSettings &settings = kavhost::hostSettings();
    settings.exePath = KAV_BIN_DIR "/kavhost";
    settings.dataDir = wxString::FromUTF8(m_runtime.path() + "/data");
    settings.configFile = wxString::FromUTF8(m_runtime.path() + "/kavhost.conf");
    ASSERT_TRUE(kavhost::startToolkit(true));
    m_chart = m_runtime.path() + "/fixture.BAP";
    ASSERT_TRUE(bapfix::writeBap(m_chart, bapfix::makeMercatorChart()));
  }
  void TearDown() override { kavhost::stopToolkit(); }

  // One round: load, open two charts, draw each at two scales, unload.
  void useOnce() {
    kavhost::PluginLoader loader;
    std::string error;
    ASSERT_TRUE(loader.load(KAV_PLUGIN_DIR "/libkav_pi.so", &error)) << error;
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<PlugInChartBase> chart(loader.createChart());
      ASSERT_NE(chart, nullptr);
      ASSERT_EQ(chart->Init(wxString::FromUTF8(m_chart), 0), 0);
      for (double scale : {1.0, 0.37}) {
        const PlugIn_ViewPort vp = kavtest::viewOn(*chart, scale, chart->GetSize_X() / 2.0,
                                                   chart->GetSize_Y() / 2.0, 300, 200, 1);
        const wxBitmap drawn = chart->RenderRegionView(vp, wxRegion(0, 0, 300, 200));
        EXPECT_TRUE(drawn.IsOk());
      }
    }
    EXPECT_EQ(footprint().servers, 1u) << "the round's own server";
    loader.unload();
  }

  kav::test::TempRuntimeDir m_runtime;
  std::string m_chart;
};

TEST_F(PluginReloadTest, EachRoundGivesBackWhatItTook) {
  const Footprint before = footprint();
  ASSERT_NO_FATAL_FAILURE(useOnce());
  // The server's end is seen a moment after DeInit has returned.
  for (int i = 0; i < 400 && footprint().servers != 0; ++i) usleep(5000);
  const Footprint baseline = footprint();
  EXPECT_EQ(baseline.servers, 0u);
  EXPECT_EQ(baseline.threads, before.threads) << "the engine's threads outlive DeInit";
  for (int round = 2; round <= 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(useOnce());
    for (int i = 0; i < 400 && !(footprint() == baseline); ++i) usleep(5000);
    EXPECT_EQ(footprint(), baseline);
  }
}

}  // namespace
