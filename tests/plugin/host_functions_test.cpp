// kavhost's host functions as the plug-in calls them: downloads over real
// loopback HTTPS, the chart directories and their rescan through the loaded
// plug-in, and the headless message box and folder chooser.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "file_text.h"
#include "bap_writer.h"
#include "host_chart_db.h"
#include "host_config.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "ocpn_plugin.h"
#include "plugin_loader.h"
#include "temp_runtime_dir.h"
#include "vendor_service_fixture.h"

namespace fs = std::filesystem;

namespace {

using kavtest::readFile;

class HostFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A CA file set in the caller's environment would change which servers are accepted, so each
    // test starts without one.
    unsetenv("CURL_CA_BUNDLE");
    kavhost::HostSettings &settings = kavhost::hostSettings();
    // The host's paths are set before the toolkit starts; data and configuration lie in the test's
    // own temporary folder, away from a user's real ones.
    settings.exePath = KAV_BIN_DIR "/kavhost";
    settings.dataDir = wxString::FromUTF8(m_runtime.path() + "/data");
    settings.configFile = wxString::FromUTF8(m_runtime.path() + "/conf/kavhost.conf");
    ASSERT_TRUE(kavhost::startToolkit(true));
  }

  void TearDown() override { kavhost::stopToolkit(); }

  _OCPN_DLStatus download(const std::string &url, const fs::path &to) {
    return OCPN_downloadFile(wxString::FromUTF8(url), wxString::FromUTF8(to.string()), "title",
                             "message", wxNullBitmap, nullptr, 0, 10);
  }

  kav::test::TempRuntimeDir m_runtime;
};

TEST_F(HostFunctionsTest, DownloadsVerifyTheServerAndReportHttpFailures) {
  kavtest::VendorService service;
  ASSERT_TRUE(service.ok());
  service.writeFile("sets/index.xml", "<charts/>");
  const fs::path target = fs::path(m_runtime.path()) / "index.xml";

  // Without the service's CA the certificate cannot be verified.
  EXPECT_NE(download(service.httpsBase() + "/sets/index.xml", target), OCPN_DL_NO_ERROR);
  // A failed download must not leave a partial or empty file behind.
  EXPECT_FALSE(fs::exists(target));

  setenv("CURL_CA_BUNDLE", service.caBundle().c_str(), 1);
  EXPECT_EQ(download(service.httpsBase() + "/sets/index.xml", target), OCPN_DL_NO_ERROR);
  EXPECT_EQ(readFile(target), "<charts/>");

  // The target still holds the copy fetched just before, so this also checks that an HTTP failure
  // leaves no older file that could pass for the new one.
  EXPECT_NE(download(service.httpsBase() + "/sets/missing.xml", target), OCPN_DL_NO_ERROR);
  EXPECT_FALSE(fs::exists(target));

  // The CA setting of the plug-in's configuration serves as well.
  unsetenv("CURL_CA_BUNDLE");
  GetOCPNConfigObject()->Write("/PlugIns/kav_pi/CABundle", wxString::FromUTF8(service.caBundle()));
  EXPECT_EQ(download(service.httpsBase() + "/sets/index.xml", target), OCPN_DL_NO_ERROR);
  // Local file URLs must be refused as downloads. Only the result is checked, since the download
  // before it has already filled the target.
  EXPECT_NE(download("file:///etc/passwd", target), OCPN_DL_NO_ERROR);
}

TEST_F(HostFunctionsTest, ChartDirectoriesAreKeptAndRescannedThroughThePlugin) {
  // The rescan below goes through the plug-in, so it has to be loaded first.
  kavhost::PluginLoader loader;
  std::string error;
  ASSERT_TRUE(loader.load(KAV_PLUGIN_DIR "/libkav_pi.so", &error)) << error;

  const fs::path charts = fs::path(m_runtime.path()) / "charts";
  // The layout tests three things at once: a chart at the top, one in a subfolder with a space in
  // its name, and a text file the scan must pass over. Hence two charts are expected from three
  // files.
  fs::create_directories(charts / "set A");
  ASSERT_TRUE(bapfix::writeBap((charts / "one.BAP").string(), bapfix::makeMercatorChart()));
  ASSERT_TRUE(bapfix::writeBap((charts / "set A" / "two.BAP").string(), bapfix::makeMercatorChart()));
  std::ofstream(charts / "notes.txt") << "not a chart";

  wxString dir = wxString::FromUTF8(charts.string());
  EXPECT_TRUE(AddChartDirectory(dir));
  // Adding the same folder again succeeds but must not list it twice.
  EXPECT_TRUE(AddChartDirectory(dir));
  ASSERT_EQ(GetChartDBDirArrayString().size(), 1u);
  EXPECT_EQ(GetChartDBDirArrayString()[0], dir);
  // Kept in the configuration file for the next run.
  kavhost::closeHostConfig();
  EXPECT_EQ(GetChartDBDirArrayString()[0], dir);

  ForceChartDBUpdate();
  const auto &scanned = kavhost::lastChartScan();
  // The size is asserted, not just expected, because the next lines index the list. They also fix
  // the order: the top folder's chart comes before the subfolder's.
  ASSERT_EQ(scanned.size(), 2u);
  EXPECT_EQ(scanned[0].path, wxString::FromUTF8((charts / "one.BAP").string()));
  EXPECT_EQ(scanned[1].path, wxString::FromUTF8((charts / "set A" / "two.BAP").string()));
  for (const auto &chart : scanned) EXPECT_EQ(chart.initResult, 0);
}

TEST_F(HostFunctionsTest, HeadlessDialogsAnswerWithoutAWindow) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(OCPNMessageBox_PlugIn(nullptr, "two\nlines", "kav_pi Message", wxOK), wxID_OK);
  // The line break in the message comes out as a space, so each box takes one line of standard
  // error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "messagebox: kav_pi Message: two lines\n");

  wxString chosen = "unchanged";
  // With no folder configured the chooser answers as if cancelled and leaves the caller's string
  // untouched; once chooseDir is set, it returns that folder.
  EXPECT_NE(PlatformDirSelectorDialog(nullptr, &chosen, "Choose", "/"), PI_DIR_SELECTOR_OK);
  EXPECT_EQ(chosen, "unchanged");
  kavhost::hostSettings().chooseDir = "/srv/charts";
  EXPECT_EQ(PlatformDirSelectorDialog(nullptr, &chosen, "Choose", "/"), PI_DIR_SELECTOR_OK);
  EXPECT_EQ(chosen, "/srv/charts");
}

TEST_F(HostFunctionsTest, PathsOfTheHost) {
  EXPECT_EQ(GetOCPN_ExePath(), KAV_BIN_DIR "/kavhost");
  wxString *data = GetpPrivateApplicationDataLocation();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, wxString::FromUTF8(m_runtime.path() + "/data"));
  // The test does not create this folder itself: the host has to have made it by the time its path
  // is handed out.
  EXPECT_TRUE(wxFileName::DirExists(*data));
}

}  // namespace
