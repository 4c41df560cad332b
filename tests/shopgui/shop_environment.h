// The shop's model and install, as the plug-in holds them from Init to
// DeInit, for a whole test program that builds the shop page in its own
// process: made once the toolkit runs, gone before it stops.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "chart_install.h"
#include "shop_model.h"
#include "toolkit_environment.h"

namespace kavtest {

class ShopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_model = std::make_unique<ShopModel>();
    m_model->dataDir = (ToolkitEnvironment::s_root / "data" / "kav_pi").string() + "/";
    m_install = std::make_unique<ChartInstall>();
  }
  void TearDown() override {
    m_install.reset();
    m_model.reset();
  }

 private:
  std::unique_ptr<ShopModel> m_model;
  std::unique_ptr<ChartInstall> m_install;
};

// Registered after the toolkit's environment: set up after it, torn down before.
inline const auto *const g_shopEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShopEnvironment);

}  // namespace kavtest
