// Thumbnails: fetched over plain HTTP from the loopback service into the
// data directory, drawn scaled, and a grey square for anything else. Runs on
// a private X display, as the shop page does.
#include <gtest/gtest.h>
#include <wx/image.h>

#include "shop_host_env.h"
#include "vendor_service_suite.h"
#include "xvfb_display.h"

namespace {

using kavtest::ShopHost;
namespace fs = std::filesystem;

// Made before the first test and deleted after the last; the tests ask it whether there is a
// display to draw on.
kavtest::XvfbDisplay *g_display = nullptr;

// GoogleTest runs this once around all tests. The order inside matters: the display starts,
// DISPLAY names it, and only then is the host created, since the toolkit connects to whatever
// DISPLAY says when it starts. Without a display the host is not created here.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_display = new kavtest::XvfbDisplay();
    if (g_display->ok()) {
      // The last argument overwrites a DISPLAY that is already set, so nothing is drawn on the
      // user's own screen.
      setenv("DISPLAY", g_display->name().c_str(), 1);
      ShopHost::instance(false);
    }
  }
  void TearDown() override {
    kavhost::stopToolkit();  // before its display goes
    delete g_display;
  }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so it is not deleted here.
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// The image goes through a file in the host's root that each call overwrites. PNG loses nothing,
// so the tests can compare colours exactly after decoding.
std::string pngBytes(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), r, g, b);
  const fs::path path = ShopHost::instance().root() / "made.png";
  image.SaveFile(path.string(), wxBITMAP_TYPE_PNG);
  return kavtest::readFile(path);
}

class ThumbnailTest : public kavtest::VendorServiceSuite {
 protected:
  void SetUp() override {
    if (!g_display->ok()) GTEST_SKIP() << "Xvfb could not be started";
    VendorServiceSuite::SetUp();
    // The reset comes before the thumbnail address is written, so that the setting is there when
    // the test runs. The refreshed flag is set last, because downloadThumbnail requests nothing
    // without it.
    ShopHost::instance().reset();
    ShopHost::instance().config()->Write("/PlugIns/kav_pi/ThumbnailServerURL",
                                         wxString(s_service->thumbnailBase()));
    g_chartListRefreshed() = true;
  }
  // The file name holds the SKU as it is, unlike the address, where it is percent-encoded.
  fs::path thumbnailFile(const std::string &sku) const {
    return ShopHost::instance().dataDir() / ("ChartImage-" + sku + ".png");
  }
  // The comparison is exact. That works for scaled bitmaps too, since the test images have a
  // single colour and scaling mixes it only with itself.
  static bool allPixels(const wxBitmap &bitmap, unsigned char r, unsigned char g, unsigned char b) {
    const wxImage image = bitmap.ConvertToImage();
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        if (image.GetRed(x, y) != r || image.GetGreen(x, y) != g || image.GetBlue(x, y) != b)
          return false;
    return true;
  }
};

TEST_F(ThumbnailTest, DownloadsAndDrawsScaledToHeight) {
  s_service->writeFile("kav/S1.png", pngBytes(40, 20, 10, 120, 200));
  itemChart chart("S1");
  EXPECT_TRUE(chart.downloadThumbnail());
  EXPECT_EQ(wxString(s_service->thumbnailBase() + "/kav/S1.png"), chart.thumbnailURL);
  EXPECT_TRUE(fs::exists(thumbnailFile("S1")));
  // The user's own, whatever the umask.
  EXPECT_EQ(fs::status(thumbnailFile("S1")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const kavtest::LogRecorder &log = ShopHost::instance().log();
  EXPECT_TRUE(log.contains("download thumbnail: " + thumbnailFile("S1").string()));
  EXPECT_TRUE(log.contains("download thumbnail: " + s_service->thumbnailBase() + "/kav/S1.png"));
  EXPECT_TRUE(log.contains("thumbnail file response: 200"));

  const wxBitmap &bitmap = chart.getChartThumbnail(10);
  // The width follows the image's proportions: 40 by 20 drawn at height 10 is 40 * 10 / 20 = 20
  // wide.
  EXPECT_EQ(20, bitmap.GetWidth());
  EXPECT_EQ(10, bitmap.GetHeight());
  EXPECT_TRUE(allPixels(bitmap, 10, 120, 200));
  EXPECT_EQ(40, chart.thumbnailImage.GetWidth());  // the loaded image keeps its size
  // Scaled again from the loaded 40 by 20 image, so height 15 gives a width of 30.
  EXPECT_EQ(30, chart.getChartThumbnail(15).GetWidth());
}

// The SKU is a path segment of the address: a blank or a letter beyond ASCII
// is percent-encoded, and the service finds the file by the decoded name.
TEST_F(ThumbnailTest, SkuWithBlanksAndLettersBeyondAsciiIsEncodedInTheAddress) {
  // The final "?" would start the query part of the address if it were not sent as %3F, and ".png"
  // would no longer belong to the file name.
  const std::string sku = "Chart Set \xC3\xB8?";
  s_service->writeFile("kav/" + sku + ".png", pngBytes(8, 8, 1, 2, 3));
  itemChart chart(wxString::FromUTF8(sku));
  EXPECT_TRUE(chart.downloadThumbnail());
  EXPECT_EQ(wxString(s_service->thumbnailBase() + "/kav/Chart%20Set%20%C3%B8%3F.png"),
            chart.thumbnailURL);
  EXPECT_TRUE(allPixels(chart.getChartThumbnail(4), 1, 2, 3));
}

TEST_F(ThumbnailTest, ExistingFileIsNotFetchedAgain) {
  // Only the local file is supplied, so the empty request list shows that its presence alone
  // settles the matter.
  kavtest::writeFile(thumbnailFile("S1"), pngBytes(8, 8, 1, 2, 3));
  itemChart chart("S1");
  EXPECT_TRUE(chart.downloadThumbnail());
  EXPECT_TRUE(s_service->requests().empty());
  EXPECT_TRUE(allPixels(chart.getChartThumbnail(4), 1, 2, 3));
}

TEST_F(ThumbnailTest, NothingFetchedBeforeTheChartListIsRefreshed) {
  s_service->writeFile("kav/S1.png", pngBytes(8, 8, 1, 2, 3));
  g_chartListRefreshed() = false;
  itemChart chart("S1");
  EXPECT_FALSE(chart.downloadThumbnail());
  // A response line is logged even though no request was made, with 99 where the HTTP status would
  // stand.
  EXPECT_TRUE(ShopHost::instance().log().contains("thumbnail file response: 99"));
  EXPECT_TRUE(s_service->requests().empty());
  EXPECT_FALSE(fs::exists(thumbnailFile("S1")));
}

TEST_F(ThumbnailTest, FailedRequestIsDrawnGreyAndItsFileDeleted) {
  struct Case {
    const char *title;
    const char *mode;  // null: the server has no such thumbnail
    long status;
  } cases[] = {{"missing", nullptr, 404}, {"server error", "500", 500}};
  for (const Case &c : cases) {
    // GoogleTest calls SetUp once per test, so it is called again to give each row a reset host of
    // its own.
    SetUp();
    if (c.mode) s_service->setMode(c.mode, "/kav/");
    itemChart chart("NOT-PUBLISHED");
    EXPECT_FALSE(chart.downloadThumbnail()) << c.title;
    EXPECT_TRUE(
        ShopHost::instance().log().contains("thumbnail file response: " + std::to_string(c.status)))
        << c.title;
    EXPECT_TRUE(fs::exists(thumbnailFile("NOT-PUBLISHED"))) << c.title;  // holds the error body

    const wxBitmap &bitmap = chart.getChartThumbnail(12);
    EXPECT_EQ(12, bitmap.GetWidth()) << c.title;
    EXPECT_EQ(12, bitmap.GetHeight()) << c.title;
    EXPECT_TRUE(allPixels(bitmap, 200, 200, 200)) << c.title;
    // The download leaves the file and drawing removes it. A file left behind would count as
    // already fetched, and the thumbnail would not be requested again.
    EXPECT_FALSE(fs::exists(thumbnailFile("NOT-PUBLISHED"))) << c.title;
  }
}

TEST_F(ThumbnailTest, BodyThatIsNotAnImageIsDeletedWhenDrawn) {
  s_service->writeFile("kav/TEXT.png", "<html>an error page</html>");
  itemChart chart("TEXT");
  // The transfer itself succeeded, so the download reports success; that the body is no image
  // comes out only when it is decoded for drawing.
  EXPECT_TRUE(chart.downloadThumbnail());
  EXPECT_TRUE(allPixels(chart.getChartThumbnail(5), 200, 200, 200));
  EXPECT_FALSE(fs::exists(thumbnailFile("TEXT")));
}

TEST_F(ThumbnailTest, NoFileAtAllIsGrey) {
  itemChart chart("NONE");
  EXPECT_TRUE(allPixels(chart.getChartThumbnail(6), 200, 200, 200));
  // No download was tried at all. The grey square is as wide as the height asked for, and it is
  // also kept in the chart's own bitmap.
  EXPECT_EQ(6, chart.thumbnailBitmap.GetWidth());
}

// A transfer that does not complete is no thumbnail, even after a 200
// status line: nothing is kept of it, the file or its partial copy.
TEST_F(ThumbnailTest, AnIncompleteOrOversizedBodyIsAFailureAndLeavesNothing) {
  const struct {
    const char *title;
    std::string body;
    const char *mode;
  } cases[] = {
      {"cut after its status line", pngBytes(300, 300, 1, 2, 3), "cut"},
      {"4 MiB body", std::string(4 << 20, 'x'), nullptr},
      {"one byte over the 1 MiB bound", std::string((1 << 20) + 1, 'x'), nullptr}};
  for (const auto &c : cases) {
    SetUp();
    s_service->writeFile("kav/S1.png", c.body);
    if (c.mode) s_service->setMode(c.mode, "/kav/");
    itemChart chart("S1");
    EXPECT_FALSE(chart.downloadThumbnail()) << c.title;
    // The status is logged as 0, although in the cut case the server had already sent its status
    // line.
    EXPECT_TRUE(ShopHost::instance().log().contains("thumbnail file response: 0")) << c.title;
    // Searching backwards from position 0 finds the prefix only at the start of a name. Looking
    // for the prefix, not one exact name, also catches a partial copy with a different ending.
    for (const auto &entry : fs::directory_iterator(ShopHost::instance().dataDir()))
      EXPECT_NE(entry.path().filename().string().rfind("ChartImage-", 0), 0u)
          << c.title << ": " << entry.path();
  }
  // At the bound itself the body is kept.
  SetUp();
  // Exactly 1,048,576 bytes, one fewer than the row that fails above. The body is no image, but
  // the download does not judge that.
  s_service->writeFile("kav/S1.png", std::string(1 << 20, 'x'));
  itemChart chart("S1");
  EXPECT_TRUE(chart.downloadThumbnail());
  EXPECT_EQ(fs::file_size(thumbnailFile("S1")), 1u << 20);
}

TEST_F(ThumbnailTest, SilentServerTimesOut) {
  // The server's delay of 5 seconds has to be longer than this time-out of 1; under the default of
  // ten seconds the answer would still arrive in time.
  ShopHost::instance().config()->Write("/PlugIns/kav_pi/ServiceTimeoutSeconds", 1L);
  s_service->setModes(R"([{"mode": "slow", "delay": 5, "path": "/kav/"}])");
  itemChart chart("S1");
  EXPECT_FALSE(chart.downloadThumbnail());
  EXPECT_TRUE(ShopHost::instance().log().contains("thumbnail file response: 0"));
}

TEST_F(ThumbnailTest, SkuThatWouldLeaveTheDataDirectoryIsRefused) {
  itemChart chart("../outside");
  EXPECT_FALSE(chart.downloadThumbnail());
  // The SKU is refused before any address is requested, so the service never hears of it.
  EXPECT_TRUE(s_service->requests().empty());
  EXPECT_FALSE(fs::exists(ShopHost::instance().dataDir().parent_path() / "outside.png"));
  EXPECT_TRUE(ShopHost::instance().log().containsPart("refused product SKU '../outside'"));
}

}  // namespace
