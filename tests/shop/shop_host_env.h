// The host around one shop test: kav_host's toolkit, configuration and data
// folders in a temporary directory, a record of the toolkit's log, and a
// fresh shop model for each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/log.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "file_text.h"
#include "host_config.h"
#include "host_settings.h"
#include "host_toolkit.h"
#include "log_recorder.h"
#include "shop_model.h"

namespace kavtest {

namespace fs = std::filesystem;

// One per test program: the toolkit is started once per process.
class ShopHost {
 public:
  static ShopHost &instance(bool headless = true) {
    static ShopHost host(headless);
    return host;
  }
  const fs::path &root() const { return m_root; }
  fs::path dataDir() const { return m_root / "data" / "kav_pi"; }
  wxFileConfig *config() const { return kavhost::hostConfig(); }

  // Forgets what earlier tests left: model, configuration, files.
  void reset() {
    m_model.reset();
    m_model = std::make_unique<ShopModel>();
    m_model->dataDir = dataDir().string() + "/";
    config()->DeleteGroup("/PlugIns");
    config()->SetPath("/");
    std::error_code ignored;
    fs::remove_all(dataDir(), ignored);
    fs::create_directories(dataDir());
    m_log->lines.clear();
  }
  LogRecorder &log() { return *m_log; }

 private:
  explicit ShopHost(bool headless) {
    std::string tmpl = (fs::temp_directory_path() / "kav-shop-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    m_root = tmpl;
    kavhost::HostSettings &settings = kavhost::hostSettings();
    settings.configFile = (m_root / "kavhost.conf").string();
    settings.dataDir = (m_root / "data").string();
    fs::create_directories(m_root / "data");
    kavhost::startToolkit(headless);
    m_log = new LogRecorder;
    delete wxLog::SetActiveTarget(m_log);
    wxLog::SetLogLevel(wxLOG_Max);
    m_model = std::make_unique<ShopModel>();
    m_model->dataDir = dataDir().string() + "/";
  }
  ~ShopHost() {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  fs::path m_root;
  LogRecorder *m_log = nullptr;
  std::unique_ptr<ShopModel> m_model;
};

// Closes the host's configuration and the toolkit while both are still
// whole, before the process's exit tears down the toolkit's own state.
class ShopHostEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { kavhost::stopToolkit(); }
};
inline const auto *const g_shopHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShopHostEnvironment);

inline void writeFile(const fs::path &path, const std::string &bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kavtest
