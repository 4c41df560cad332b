// The service settings: the build's defaults until the configuration says otherwise.
#include "shop_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "shop_host_env.h"

namespace {

using kavtest::ShopHost;

TEST(ShopSettingsTest, BuildDefaultsThenConfiguration) {
  ShopHost::instance().reset();
  ShopSettings settings = readShopSettings();
  // The build sets them; whatever it set, these hold.
  EXPECT_EQ(40u, settings.apiKey.length());
  EXPECT_TRUE(settings.apiKey.find_first_not_of("0123456789abcdef") == wxString::npos)
      << settings.apiKey;
  EXPECT_TRUE(settings.caBundle.empty());
  EXPECT_TRUE(settings.accountServiceURL.StartsWith("https://"));
  EXPECT_TRUE(settings.accountServiceURL.EndsWith("/GetAccount_v2.xml"));
  EXPECT_TRUE(settings.thumbnailServerURL.StartsWith("http://")) << settings.thumbnailServerURL;

  wxFileConfig *config = ShopHost::instance().config();
  config->Write("/PlugIns/kav_pi/AccountServiceURL", "https://a.test/GetAccount_v2.xml");
  config->Write("/PlugIns/kav_pi/ThumbnailServerURL", "http://t.test");
  config->Write("/PlugIns/kav_pi/APIKey", "k");
  config->Write("/PlugIns/kav_pi/CABundle", "/etc/ca.pem");
  config->SetPath("/somewhere/else");  // settings do not depend on the current path
  settings = readShopSettings();
  config->SetPath("/");
  EXPECT_EQ("https://a.test/GetAccount_v2.xml", settings.accountServiceURL);
  EXPECT_EQ("http://t.test", settings.thumbnailServerURL);
  EXPECT_EQ("k", settings.apiKey);
  EXPECT_EQ("/etc/ca.pem", settings.caBundle);
}

// The archive transfer's stall time and size limit: whole positive numbers,
// else the defaults of 30 seconds and 1 GiB.
TEST(ShopSettingsTest, ArchiveStallTimeAndLimit) {
  const struct {
    const char *stall;
    const char *limit;
    long seconds;
    long long bytes;
  } cases[] = {{nullptr, nullptr, 30, 1LL << 30},
               {"2", "1", 2, 1LL << 20},
               {"0", "-5", 30, 1LL << 30},
               {"soon", "big", 30, 1LL << 30}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stall ? c.stall : "absent");
    ShopHost::instance().reset();
    wxFileConfig *config = ShopHost::instance().config();
    if (c.stall) config->Write("/PlugIns/kav_pi/ArchiveStallSeconds", c.stall);
    if (c.limit) config->Write("/PlugIns/kav_pi/ArchiveLimitMiB", c.limit);
    const ShopSettings settings = readShopSettings();
    EXPECT_EQ(settings.archiveStallSeconds, c.seconds);
    EXPECT_EQ(settings.archiveLimitBytes, c.bytes);
  }
}

// The time-out of the account request, the index download and a
// thumbnail: a whole positive number of seconds up to an hour, else ten.
TEST(ShopSettingsTest, ServiceTimeout) {
  const struct {
    const char *value;
    long seconds;
  } cases[] = {{nullptr, 10}, {"1", 1},  {"25", 25},      {"0", 10},
               {"-4", 10},    {"soon", 10}, {"3600", 3600}, {"86400", 3600}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "absent");
    ShopHost::instance().reset();
    if (c.value)
      ShopHost::instance().config()->Write("/PlugIns/kav_pi/ServiceTimeoutSeconds", c.value);
    EXPECT_EQ(readShopSettings().serviceTimeoutSeconds, c.seconds);
  }
}

// How many entries are inflated at once: a whole positive number, at most
// 64; else one per core of the machine.
TEST(ShopSettingsTest, UnpackThreads) {
  const long cores = std::clamp(static_cast<long>(std::thread::hardware_concurrency()), 1L, 64L);
  const struct {
    const char *value;
    long threads;
  } cases[] = {{nullptr, cores}, {"3", 3},        {"1", 1},    {"0", cores},
               {"-2", cores},    {"many", cores}, {"1000", 64}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "absent");
    ShopHost::instance().reset();
    if (c.value) ShopHost::instance().config()->Write("/PlugIns/kav_pi/UnpackThreads", c.value);
    EXPECT_EQ(readShopSettings().unpackThreads, c.threads);
  }
}

}  // namespace
