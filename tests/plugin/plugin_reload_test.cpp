// The plug-in loaded, used and unloaded several times in one host process,
// as a plotter that disables and enables it does: each round starts its
// server, opens and draws charts, installs a chart set from the loopback
// vendor service through the shop page, and DeInit with the unload gives
// back every thread, open file, mapping, server process and the memory of
// its views (bytes held from the allocator) the round took.
// The first round is the baseline, after the toolkit's own one-time setup.
#include <dirent.h>
#include <glib.h>
#include <malloc.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/region.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "chart_viewports.h"
#include "host_config.h"
#include "host_session.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "plugin_loader.h"
#include "process_watch.h"
#include "shop_world.h"
#include "temp_runtime_dir.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count; its header does not come with every compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

int entriesIn(const char *folder) {
  int count = 0;
  if (DIR *dir = opendir(folder)) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// The toolkit's own service threads start on the first dialog and the pool's
// retire on glib's clock; they are not the plug-in's to give back.
bool toolkitThread(const std::string &name) {
  return name == "gmain" || name == "gdbus" || name == "dconf worker" || name.rfind("pool-", 0) == 0;
}

int threads() {
  int count = 0;
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    count += !toolkitThread(name);
  }
  return count;
}

// A view's frame is about 1 MB. What the toolkit and the host keep of a
// round (log lines, the configuration's text) is well below the slack.
constexpr int kViewWidth = 640, kViewHeight = 400;
constexpr size_t kHeldSlackBytes = 256 * 1024;

// The bytes the program holds from the allocator.
size_t heldBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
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

// The held bytes vary a little from round to round and are compared
// within a slack; the counts exactly.
struct Footprint {
  int threads = 0;
  int files = 0;
  int maps = 0;
  size_t servers = 0;
  size_t held = 0;
  bool operator==(const Footprint &o) const {
    return threads == o.threads && files == o.files && maps == o.maps && servers == o.servers;
  }
};

std::ostream &operator<<(std::ostream &out, const Footprint &f) {
  return out << f.threads << " threads, " << f.files << " files, " << f.maps << " mappings, "
             << f.servers << " servers, " << f.held << " bytes held";
}

Footprint footprint() {
  const std::string pipeName = "OCPN_KAV" + std::to_string(getpid()) + "_";
  return {threads(), entriesIn("/proc/self/fd"), mappings(),
          processesWithArgument(pipeName).size(), heldBytes()};
}

// The host as the shop command sees it, around the test's loader; the
// command's JSON lines are kept for the test.
class TestSession : public kavhost::HostSession {
 public:
  explicit TestSession(kavhost::PluginLoader &loader) : m_loader(loader) {}
  const kavhost::PluginLoader &loader() const override { return m_loader; }
  opencpn_plugin *plugin() const override { return m_loader.plugin(); }
  PlugInChartBase *createChart(const wxString &className) const override {
    return m_loader.createChart(className);
  }
  void emit(const std::string &jsonLine) const override { lines.push_back(jsonLine); }
  void error(const std::string &text) const override { lines.push_back("error: " + text); }
  bool headless() const override { return false; }
  mutable std::vector<std::string> lines;

 private:
  kavhost::PluginLoader &m_loader;
};

class PluginReloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The allocator gives threads that contend arenas of their own and keeps
    // them; with one, the mappings that come and go are the rounds' own.
    mallopt(M_ARENA_MAX, 1);
    // A block of a quarter MiB or more is a mapping of its own, given back
    // when freed: the allocator would otherwise raise that bound to the
    // largest block freed, and a later round's view frames would stay in its
    // heap where the first round's had been mappings.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // glib's pool keeps idle threads, and their stacks' mappings, for up to
    // 15 s, longer than a round; without that the mappings left between
    // rounds depend on how busy the machine was.
    g_thread_pool_set_max_unused_threads(0);
    if (!m_display.ok()) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(m_service.ok());
    setenv("DISPLAY", m_display.name().c_str(), 1);
    kavhost::HostSettings &settings = kavhost::hostSettings();
    settings.exePath = KAV_BIN_DIR "/kavhost";
    settings.dataDir = wxString::FromUTF8(m_runtime.path() + "/data");
    settings.configFile = wxString::FromUTF8(m_runtime.path() + "/kavhost.conf");
    ASSERT_TRUE(kavhost::startToolkit(false));
    ASSERT_FALSE(settings.headless);
    m_chart = m_runtime.path() + "/fixture.BAP";
    ASSERT_TRUE(bapfix::writeBap(m_chart, bapfix::makeMercatorChart()));
    publishSet();
  }
  void TearDown() override { kavhost::stopToolkit(); }

  // The account holds one chart set of one archive with one chart.
  void publishSet() {
    m_service.writeFile("sets/SET1/A1.zip",
                        kavtest::ZipBuilder().file("A1.BAP", kavtest::chartBytes("A1")).bytes());
    m_service.writeFile("sets/SET1/index.xml",
                        "<charts><chart><title>A1</title><raster_edition>1</raster_edition>"
                        "<x_quorel_bzb_name>A1.zip</x_quorel_bzb_name></chart></charts>");
    m_service.setAccount(std::string("{\"email\":\"") + kavtest::kTestUser +
                         "\",\"password\":\"" + kavtest::kTestPassword + "\",\"api_key\":\"" +
                         kavtest::kTestApiKey +
                         "\",\"app_id\":\"30000\",\"products\":[{\"sku\":\"SKU1\",\"name\":"
                         "\"Harbour\",\"maplib\":{\"code\":\"SET1\",\"basedir\":\"{https}/sets/"
                         "SET1/\",\"index\":\"{https}/sets/SET1/index.xml\"}}]}");
    std::ofstream(m_runtime.path() + "/password.txt") << kavtest::kTestPassword << "\n";
    wxConfigBase *config = kavhost::hostConfig();
    config->Write("/PlugIns/kav_pi/AccountServiceURL", wxString(m_service.accountURL()));
    config->Write("/PlugIns/kav_pi/ThumbnailServerURL", wxString(m_service.thumbnailBase()));
    config->Write("/PlugIns/kav_pi/APIKey", wxString(kavtest::kTestApiKey));
    config->Write("/PlugIns/kav_pi/CABundle", wxString(m_service.caBundle()));
  }

  // The shop command's run on this load; its exit status and JSON lines.
  static int runShop(kavhost::PluginLoader &loader, const std::vector<std::string> &args,
                     std::string &shown) {
    TestSession session(loader);
    const int status = kavhost::runShopCommand(session, args);
    for (const std::string &line : session.lines) shown += line + "\n";
    return status;
  }

  // A fresh load knows of no refresh, whatever an earlier load did; then
  // the shop page refreshes the account and installs the set into a folder
  // of this round's own.
  void installSet(kavhost::PluginLoader &loader, int round) {
    std::string shown;
    runShop(loader, {"--select", "SKU1"}, shown);
    if (round > 1) {
      EXPECT_NE(shown.find("\"sku\":\"SKU1\",\"name\":\"Harbour\",\"status\":9,"),
                std::string::npos)
          << "the shop's model of an earlier load is found by this one\n"
          << shown;
    }
    const std::string folder = m_runtime.path() + "/charts" + std::to_string(round);
    std::filesystem::create_directories(folder);
    shown.clear();
    const int status = runShop(loader,
                               {"--user", kavtest::kTestUser, "--password-file",
                                m_runtime.path() + "/password.txt", "--refresh", "--select",
                                "SKU1", "--install", "--choose-dir", folder},
                               shown);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_TRUE(std::filesystem::exists(folder + "/SET1/A1.BAP")) << shown;
  }

  // One round: load, open two charts, draw each at two scales, install a
  // chart set, unload.
  void useOnce(int round) {
    kavhost::PluginLoader loader;
    std::string error;
    ASSERT_TRUE(loader.load(KAV_PLUGIN_DIR "/libkav_pi.so", &error)) << error;
    // A view size of the round's own: memory kept for views of an earlier
    // round's size is not taken again, so what DeInit keeps adds up.
    const int width = kViewWidth + 16 * round, height = kViewHeight;
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<PlugInChartBase> chart(loader.createChart());
      ASSERT_NE(chart, nullptr);
      ASSERT_EQ(chart->Init(wxString::FromUTF8(m_chart), 0), 0);
      for (double scale : {1.0, 0.37}) {
        const PlugIn_ViewPort vp = kavtest::viewOn(*chart, scale, chart->GetSize_X() / 2.0,
                                                   chart->GetSize_Y() / 2.0, width, height, 1);
        const wxBitmap drawn = chart->RenderRegionView(vp, wxRegion(0, 0, width, height));
        EXPECT_TRUE(drawn.IsOk());
      }
    }
    EXPECT_EQ(footprint().servers, 1u) << "the round's own server";
    installSet(loader, round);
    loader.unload();
  }

  kavtest::XvfbDisplay m_display;
  kavtest::VendorService m_service;
  kav::test::TempRuntimeDir m_runtime;
  std::string m_chart;
};

TEST_F(PluginReloadTest, EachRoundGivesBackWhatItTook) {
  const Footprint before = footprint();
  ASSERT_NO_FATAL_FAILURE(useOnce(1));
  // The server's end is seen a moment after DeInit has returned.
  for (int i = 0; i < 400 && footprint().servers != 0; ++i) usleep(5000);
  const Footprint baseline = footprint();
  EXPECT_EQ(baseline.servers, 0u);
  EXPECT_EQ(baseline.threads, before.threads) << "the engine's threads outlive DeInit";
  for (int round = 2; round <= 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(useOnce(round));
    for (int i = 0; i < 2000 && !(footprint() == baseline); ++i) usleep(5000);
    const size_t held = heldBytes();
    EXPECT_LT(held, baseline.held + kHeldSlackBytes)
        << "held " << held << " bytes, " << held - baseline.held << " more than the first round";
    EXPECT_EQ(footprint(), baseline);
  }
}

}  // namespace
