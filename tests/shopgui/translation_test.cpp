// The catalogue "opencpn-kav_pi": under a German locale the plug-in's name
// and the shop's texts come out in German; without the catalogue they stand
// as written.
#include "shop_world.h"

namespace kavtest {
namespace {

class TranslationTest : public ShopWorld {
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

TEST_F(TranslationTest, GermanLocaleTranslatesTheNameAndTheShop) {
  useGerman();
  writeConfig("[PlugIns/kav_pi/charts]\nSKU1=Harbour Approaches;;\n");
  const ShopRun plugin = runKavhost("plugin", {});
  ASSERT_EQ(plugin.exitCode, 0) << plugin.dump();
  EXPECT_NE(plugin.lines.at(0).find("\"common_name\":\"Quorel-Seekarten\""), std::string::npos)
      << plugin.dump();

  const ShopRun shop = runShop({});
  EXPECT_TRUE(shop.hasStatus("Status: Kartenliste muss aktualisiert werden.")) << shop.dump();
  EXPECT_NE(shop.chartSet("SKU1").find("\"statusText\":\"Bitte Kartenliste aktualisieren.\""),
            std::string::npos)
      << shop.dump();
}

TEST_F(TranslationTest, WithoutTheCatalogueTheTextsStandAsWritten) {
  useGerman();
  useHostWithoutCatalogue();
  writeConfig("[PlugIns/kav_pi/charts]\nSKU1=Harbour Approaches;;\n");
  const ShopRun plugin = runKavhost("plugin", {});
  ASSERT_EQ(plugin.exitCode, 0) << plugin.dump();
  EXPECT_NE(plugin.lines.at(0).find("\"common_name\":\"Quorel Charts\""), std::string::npos)
      << plugin.dump();
  const ShopRun shop = runShop({});
  EXPECT_TRUE(shop.hasStatus("Status: Chart List Refresh required.")) << shop.dump();
  EXPECT_NE(shop.chartSet("SKU1").find("\"statusText\":\"Please update Chart List.\""),
            std::string::npos)
      << shop.dump();
}

}  // namespace
}  // namespace kavtest
