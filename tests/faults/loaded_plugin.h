// The plug-in library loaded through dlopen by the host code, with its own
// runtime folder (so its own kavserverd and pipe), and chart files written
// there by the fixture library.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bap_writer.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "plugin_loader.h"
#include "temp_runtime_dir.h"

namespace faults {

class LoadedPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    kavhost::HostSettings &settings = kavhost::hostSettings();
    settings.exePath = KAV_BIN_DIR "/kavhost";
    settings.dataDir = wxString::FromUTF8(m_runtime.path() + "/data");
    settings.configFile = wxString::FromUTF8(m_runtime.path() + "/kavhost.conf");
    ASSERT_TRUE(kavhost::startToolkit(true));
    std::string error;
    ASSERT_TRUE(m_loader.load(KAV_PLUGIN_DIR "/libkav_pi.so", &error)) << error;
  }
  // DeInit stops the server the charts started; the toolkit goes with the
  // case, so nothing of it is left to exit-time destruction.
  void TearDown() override {
    m_loader.unload();
    kavhost::stopToolkit();
  }

  std::string writeChart(const bapfix::BapDraft &draft, const std::string &name) {
    const std::string path = m_runtime.path() + "/" + name;
    EXPECT_TRUE(bapfix::writeBap(path, draft)) << path;
    return path;
  }

  // A chart made by class name and opened; null when Init fails.
  std::unique_ptr<PlugInChartBase> open(const std::string &path) {
    std::unique_ptr<PlugInChartBase> chart(m_loader.createChart());
    if (!chart || chart->Init(wxString::FromUTF8(path), 0) != 0) return nullptr;
    return chart;
  }

  kav::test::TempRuntimeDir m_runtime;
  kavhost::PluginLoader m_loader;
};

}  // namespace faults
