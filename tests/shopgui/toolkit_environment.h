// One private display and one started toolkit for a whole test program that
// builds the shop page in its own process, with the host's configuration and
// data folders in a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "host_settings.h"
#include "host_toolkit.h"
#include "xvfb_display.h"

namespace kavtest {

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_display = std::make_unique<XvfbDisplay>();
    if (!m_display->ok()) return;
    setenv("DISPLAY", m_display->name().c_str(), 1);
    std::string tmpl = (std::filesystem::temp_directory_path() / "kav-widgets-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    s_root = tmpl;
    kavhost::hostSettings().configFile = (s_root / "kavhost.conf").string();
    kavhost::hostSettings().dataDir = (s_root / "data").string();
    std::filesystem::create_directories(s_root / "data" / "kav_pi");
    s_ready = kavhost::startToolkit(false) && !kavhost::hostSettings().headless;
  }
  void TearDown() override {
    kavhost::stopToolkit();
    if (!s_root.empty()) std::filesystem::remove_all(s_root);
    m_display.reset();
  }
  static inline bool s_ready = false;
  // The temporary directory that holds the configuration and data folders.
  static inline std::filesystem::path s_root;

 private:
  std::unique_ptr<XvfbDisplay> m_display;
};

inline const auto *const g_toolkitEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace kavtest
