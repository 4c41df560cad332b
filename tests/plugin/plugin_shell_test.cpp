// The plug-in library loaded by the host code through dlopen, as the plotter
// loads it: identity, chart classes over its lifecycle, its paths, and a
// chart whose header comes from a server the plug-in started itself.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "bap_writer.h"
#include "host_log.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "plugin_loader.h"
#include "process_watch.h"
#include "temp_runtime_dir.h"

namespace {

class PluginShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No catalogue is found for the C language: texts come back as written.
    unsetenv("LANGUAGE");
    setenv("LC_ALL", "C", 1);
    kavhost::HostSettings &settings = kavhost::hostSettings();
    settings.exePath = KAV_BIN_DIR "/kavhost";
    settings.dataDir = wxString::FromUTF8(m_runtime.path() + "/data");
    settings.configFile = wxString::FromUTF8(m_runtime.path() + "/kavhost.conf");
    ASSERT_TRUE(kavhost::startToolkit(true));
  }

  void TearDown() override {
    m_loader.unload();
    kavhost::stopToolkit();
  }

  void load() {
    std::string error;
    ASSERT_TRUE(m_loader.load(KAV_PLUGIN_DIR "/libkav_pi.so", &error)) << error;
  }

  kav::test::TempRuntimeDir m_runtime;
  kavhost::PluginLoader m_loader;
};

TEST_F(PluginShellTest, ChartClassesAppearWithInitAndGoWithDeInit) {
  ASSERT_NO_FATAL_FAILURE(load());
  EXPECT_TRUE(m_loader.classesBeforeInit().empty());
  ASSERT_EQ(m_loader.classesAfterInit().size(), 1u);
  EXPECT_EQ(m_loader.classesAfterInit()[0], "ChartXTR1");
  EXPECT_TRUE(m_loader.plugin()->DeInit());
  EXPECT_TRUE(m_loader.plugin()->GetDynamicChartClassNameArray().empty());
}

TEST_F(PluginShellTest, TheLoaderRefusesWhatIsNotAnApi19Plugin) {
  const struct {
    const char *path;
    const char *error;
  } refused[] = {
      {OLD_API_PLUGIN, "the plug-in does not implement API 1.9"},
      {NO_ENTRY_PLUGIN, "the plug-in has no create_pi or destroy_pi"},
  };
  for (const auto &library : refused) {
    SCOPED_TRACE(library.path);
    std::string error;
    EXPECT_FALSE(m_loader.load(library.path, &error));
    EXPECT_EQ(error, library.error);
    EXPECT_EQ(m_loader.plugin(), nullptr);
  }
  std::string error;
  EXPECT_FALSE(m_loader.load(m_runtime.path() + "/missing.so", &error));
  EXPECT_NE(error.find("cannot load the plug-in"), std::string::npos);
}

TEST_F(PluginShellTest, IdentityVersionsAndCapabilities) {
  ASSERT_NO_FATAL_FAILURE(load());
  opencpn_plugin *plugin = m_loader.plugin();
  EXPECT_EQ(plugin->GetCommonName(), "Quorel Charts");
  EXPECT_EQ(plugin->GetShortDescription(), "Quorel Charts PlugIn for OpenCPN");
  EXPECT_EQ(plugin->GetLongDescription(),
            "Quorel Charts PlugIn for OpenCPN\nProvides support for Quorel raster charts.\n\n");
  EXPECT_EQ(plugin->GetAPIVersionMajor(), 1);
  EXPECT_EQ(plugin->GetAPIVersionMinor(), 9);
  EXPECT_EQ(plugin->GetPlugInVersionMajor(), 1);
  EXPECT_EQ(plugin->GetPlugInVersionMinor(), 1);
  EXPECT_EQ(m_loader.capabilities(), 0x1020);
  wxBitmap *icon = plugin->GetPlugInBitmap();
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(icon->IsOk());
  EXPECT_EQ(icon->GetWidth(), 32);
  EXPECT_EQ(icon->GetHeight(), 32);
}

TEST_F(PluginShellTest, PathsFollowTheHostEvenWithSpacesInIt) {
  kavhost::hostSettings().exePath = wxString::FromUTF8(m_runtime.path() + "/my host/kavhost");
  ASSERT_NO_FATAL_FAILURE(load());
  // The server beside the loaded library wins over the host's folder.
  EXPECT_EQ(kavhost::lastLogRecordEndingWith("\"" KAV_PLUGIN_DIR "/kavserverd\""),
            "Path to serverd is");
  EXPECT_TRUE(wxFileName::DirExists(wxString::FromUTF8(m_runtime.path() + "/data/kav_pi/")));
}

TEST_F(PluginShellTest, TextsAreTranslatedFromTheHostsLocaleFolder) {
  // A German catalogue in <host dir>/locale, as the host looks it up.
  const std::string host = m_runtime.path() + "/host";
  const std::string messages = host + "/locale/de/LC_MESSAGES";
  std::filesystem::create_directories(messages);
  std::ofstream(m_runtime.path() + "/de.po")
      << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
         "msgid \"Quorel Charts\"\nmsgstr \"Quorel Seekarten\"\n";
  const std::string msgfmt = "msgfmt -o '" + messages + "/opencpn-kav_pi.mo' '" +
                             m_runtime.path() + "/de.po'";
  ASSERT_EQ(std::system(msgfmt.c_str()), 0);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  kavhost::hostSettings().exePath = wxString::FromUTF8(host + "/kavhost");
  ASSERT_NO_FATAL_FAILURE(load());
  EXPECT_EQ(m_loader.plugin()->GetCommonName(), "Quorel Seekarten");
  // Texts without a translation come back as they are.
  EXPECT_EQ(m_loader.plugin()->GetShortDescription(), "Quorel Charts PlugIn for OpenCPN");
}

TEST_F(PluginShellTest, ChartsAreMadeByClassNameOnly) {
  ASSERT_NO_FATAL_FAILURE(load());
  std::unique_ptr<PlugInChartBase> chart(m_loader.createChart("ChartXTR1"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->GetFileSearchMask(), "*.BAP");
  EXPECT_EQ(m_loader.createChart("NoSuchChart"), nullptr);
}

TEST_F(PluginShellTest, AChartHeaderComesFromTheStartedServerWhichEndsWithThePlugin) {
  ASSERT_NO_FATAL_FAILURE(load());
  const std::string path = m_runtime.path() + "/fixture.BAP";
  bapfix::BapDraft draft = bapfix::makeMercatorChart();
  ASSERT_TRUE(bapfix::writeBap(path, draft));
  long server = 0;
  {
    std::unique_ptr<PlugInChartBase> chart(m_loader.createChart());
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Init(wxString::FromUTF8(path), 1), 0);
    EXPECT_EQ(chart->GetSize_X(), draft.image.width);
    EXPECT_EQ(chart->GetSize_Y(), draft.image.height);
    EXPECT_EQ(chart->GetName(), "FIXTURE CHART");
    // The server the plug-in started: its pipe name starts with "OCPN_KAV",
    // our process id and "_".
    const std::string pipeName = "OCPN_KAV" + std::to_string(getpid()) + "_";
    const std::vector<long> servers = processesWithArgument(pipeName);
    ASSERT_EQ(servers.size(), 1u);
    server = servers[0];
  }
  m_loader.unload();
  EXPECT_FALSE(processExists(server));
}

// The host learns the shop's state from its page and its configuration, as
// the plotter does: the plug-in offers it no function of its own for that.
TEST_F(PluginShellTest, TheShopStateHasNoBackDoor) {
  ASSERT_NO_FATAL_FAILURE(load());
  void *library = dlopen(KAV_PLUGIN_DIR "/libkav_pi.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(dlsym(library, "kav_pi_describeChartSets"), nullptr);
  dlclose(library);
}

}  // namespace

// The waits that tests shorten are settings of the configuration; the
// library the package carries names no test switch of the environment.
TEST(PluginLibrary, ReadsNoTestSwitchFromTheEnvironment) {
  const std::string library = kavtest::readFile(KAV_PLUGIN_DIR "/libkav_pi.so");
  ASSERT_FALSE(library.empty());
  for (const char *name : {"KAV_PI_TEST_TIMING_MS", "KAV_PI_TEST_READ_LIMIT_MS"})
    EXPECT_EQ(library.find(name), std::string::npos) << name;
  EXPECT_NE(library.find("/PlugIns/kav_pi/ServerReadLimitMs"), std::string::npos);
}
