// The catalogue "opencpn-kav_pi": under a German locale the plug-in's name
// and the shop's texts come out in German; without the catalogue they stand
// as written.
#include "shop_world.h"

namespace kavtest {
namespace {

struct TranslationCase {
  const char *name;
  bool catalogue;
  const char *commonName, *status, *statusText;
};

const TranslationCase kTranslationCases[] = {
    {"German", true, "Quorel-Seekarten", "Status: Kartenliste muss aktualisiert werden.",
     "Bitte Kartenliste aktualisieren."},
    {"NoCatalogue", false, "Quorel Charts", "Status: Chart List Refresh required.",
     "Please update Chart List."},
};

class TranslationTest : public ShopWorld, public ::testing::WithParamInterface<TranslationCase> {
 protected:
  void useGerman() {
    m_lang = "de_DE.UTF-8";
    m_languages = "de";
  }
  // A copy of kavhost in a folder of its own, beside the build's plug-in but
  // without a locale folder.
  void useHostWithoutCatalogue() {
    const fs::path bin = m_root / "bin";
    fs::create_directories(bin);
    fs::copy_file(fs::path(KAV_BIN_DIR) / "kavhost", bin / "kavhost");
    fs::create_directory_symlink(fs::path(KAV_BIN_DIR) / "plugins", bin / "plugins");
    m_program = (bin / "kavhost").string();
  }
};

TEST_P(TranslationTest, TheNameAndTheShopUnderAGermanLocale) {
  const TranslationCase &c = GetParam();
  useGerman();
  if (!c.catalogue) useHostWithoutCatalogue();
  writeConfig("[PlugIns/kav_pi/charts]\nSKU1=Harbour Approaches;;\n");
  const ShopRun plugin = runKavhost("plugin", {});
  ASSERT_EQ(plugin.exitCode, 0) << plugin.dump();
  EXPECT_NE(plugin.lines.at(0).find(std::string("\"common_name\":\"") + c.commonName + "\""),
            std::string::npos)
      << plugin.dump();

  const ShopRun shop = runShop({});
  EXPECT_TRUE(shop.hasStatus(c.status)) << shop.dump();
  EXPECT_NE(shop.chartSet("SKU1").find(std::string("\"statusText\":\"") + c.statusText + "\""),
            std::string::npos)
      << shop.dump();
}

INSTANTIATE_TEST_SUITE_P(Catalogue, TranslationTest, ::testing::ValuesIn(kTranslationCases),
                         [](const ::testing::TestParamInfo<TranslationCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kavtest
