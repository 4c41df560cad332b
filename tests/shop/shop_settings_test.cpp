// The service settings: the build's defaults until the configuration says otherwise.
#include "shop_settings.h"

#include <gtest/gtest.h>

#include "shop_host_env.h"

namespace {

using kavtest::ShopHost;

TEST(ShopSettingsTest, BuildDefaultsThenConfiguration) {
  ShopHost::instance().reset();
  ShopSettings settings = readShopSettings();
  EXPECT_EQ(KAV_DEFAULT_ACCOUNT_SERVICE_URL, settings.accountServiceURL);
  EXPECT_EQ(KAV_DEFAULT_THUMBNAIL_SERVER_URL, settings.thumbnailServerURL);
  EXPECT_EQ(KAV_DEFAULT_API_KEY, settings.apiKey);
  EXPECT_EQ(40u, settings.apiKey.length());
  EXPECT_TRUE(settings.caBundle.empty());
  EXPECT_TRUE(settings.accountServiceURL.StartsWith("https://"));
  EXPECT_TRUE(settings.accountServiceURL.EndsWith("/GetAccount_v2.xml"));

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

}  // namespace
