// A login, a refresh and an install with a known password and the build's
// API key, then a search of every file the runs wrote: the host's data
// folder with its log, the plug-in's temporary area and thumbnails, the
// configuration, the chart directory, the runtime folder and what the runs
// printed. Neither secret may be in any of them, plain or form-encoded.
#include "installed_set.h"

namespace faults {
namespace {

class SecretsTest : public kavtest::ShopWorld {
 protected:
  // The host's configuration without an API key (the build's default is
  // used) and in the administrator mode, in which the shop writes the most.
  void writeConfigWithoutKey() {
    std::ofstream(configFile()) << "[PlugIns/kav_pi]\nAccountServiceURL=" << m_service.accountURL()
                                << "\nThumbnailServerURL=" << m_service.thumbnailBase()
                                << "\nCABundle=" << m_service.caBundle() << "\nADMIN=1\n";
  }
  void setAccountWithBuildKey(const kavtest::PublishedSet &set) {
    m_service.setAccount(std::string("{\"email\":\"") + kavtest::kTestUser + "\",\"password\":\"" +
                         kavtest::kTestPassword + "\",\"api_key\":\"" + KAV_API_KEY +
                         "\",\"app_id\":\"30000\",\"products\":[{\"sku\":\"" + set.sku +
                         "\",\"name\":\"" + set.name + "\",\"maplib\":{\"code\":\"" + set.code +
                         "\",\"basedir\":\"{https}/sets/" + set.code +
                         "/\",\"index\":\"{https}/sets/" + set.code + "/index.xml\"}}]}");
  }
};

// The password as a form body carries it, so an encoded copy is found too;
// a blank is written as "%20" or as "+".
std::string formEncoded(const std::string &text, bool plusForBlank) {
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ' && plusForBlank) {
      out += '+';
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST_F(SecretsTest, NoFileTheRunsWroteHoldsThePasswordOrTheApiKey) {
  const kavtest::PublishedSet set{"SKU1", "Harbour Approaches", "SET1", {{"A1"}, {"A2"}}};
  publish(set);
  setAccountWithBuildKey(set);
  writeConfigWithoutKey();
  const kavtest::ShopRun install = runShop(
      {"--refresh", "--select", "SKU1", "--install", "--choose-dir", installDir().string()});
  ASSERT_TRUE(install.hasMessageBox("Chart installation complete.")) << install.dump();
  // A second session reads the stored state back and refreshes again.
  const kavtest::ShopRun again = runShop({"--refresh"});
  ASSERT_TRUE(again.hasStatus("Status: Ready")) << again.dump();
  ASSERT_TRUE(fs::exists(dataDir() / "kavhost.log"));

  const std::vector<std::string> secrets = {kavtest::kTestPassword,
                                            formEncoded(kavtest::kTestPassword, false),
                                            formEncoded(kavtest::kTestPassword, true), KAV_API_KEY};
  std::map<std::string, std::string> written = filesBelow(m_root);
  written.erase("password.txt");  // the test's own input to the host
  written["(printed) install"] = install.log + install.dump();
  written["(printed) refresh"] = again.log + again.dump();
  ASSERT_TRUE(written.count("kavhost.conf"));
  ASSERT_TRUE(written.count("install/SET1/chartInfo.txt"));
  for (const auto &[path, bytes] : written)
    for (const std::string &secret : secrets)
      EXPECT_EQ(bytes.find(secret), std::string::npos) << path << " holds " << secret;
}

}  // namespace
}  // namespace faults
