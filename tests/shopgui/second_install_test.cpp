// The shop page in this process while an archive trickles in from the
// loopback vendor service: selecting another chart set, pressing its install
// button or Refresh, or a late end event of some other transfer must neither
// start a second install nor touch the running transfer's stream. Meant to
// run under AddressSanitizer too, where a freed stream shows at once.
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "chart_install.h"
#include "dialog_answers.h"
#include "download_events.h"
#include "file_text.h"
#include "list_clicks.h"
#include "host_settings.h"
#include "ocpn_plugin.h"
#include "shop_environment.h"
#include "shop_model.h"
#include "shop_panel.h"
#include "vendor_service_fixture.h"
#include "zip_builder.h"

namespace fs = std::filesystem;

namespace {

using kavtest::DialogAnswers;
using kavtest::ToolkitEnvironment;
using kavtest::runUntil;

class SecondInstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_service = new kavtest::VendorService(); }
  static void TearDownTestSuite() {
    delete s_service;
    s_service = nullptr;
  }

  void SetUp() override {
    if (!ToolkitEnvironment::s_ready) GTEST_SKIP() << "no display";
    ASSERT_TRUE(s_service->ok());
    m_install =
        s_service->scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Nothing of an earlier case: no remembered chart sets, no archives.
    GetOCPNConfigObject()->DeleteGroup("/PlugIns/kav_pi/charts");
    fs::remove_all(ToolkitEnvironment::s_root / "data" / "kav_pi" / "tmp");
    GetOCPNConfigObject()->Write("/PlugIns/kav_pi/CABundle", wxString(s_service->caBundle()));
    kavhost::hostSettings().chooseDir = m_install.string();
    // The first set's archive takes some seconds to arrive.
    m_archive = kavtest::ZipBuilder().file("A1.BAP", std::string(2 << 20, 'a')).bytes();
    g_ChartArray() = {
        publish("SKU1", "SET1", "A1", m_archive),
        publish("SKU2", "SET2", "B1", kavtest::ZipBuilder().file("B1.BAP", "b").bytes())};
    s_service->setModes(
        R"([{"mode": "trickle", "path": "/sets/SET1/A1.zip", "chunk": 65536, "delay": 0.1}])");
    s_service->clearRequests();
    g_chartListRefreshed() = true;
    m_answers.Register();
    m_frame = new wxFrame(nullptr, wxID_ANY, "shop", wxDefaultPosition, wxSize(800, 700));
    m_page = new shopPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    m_frame->Show();
  }
  void TearDown() override {
    if (m_frame) m_frame->Destroy();
    chartInstall().pageClosed();
    m_answers.Unregister();
    g_ChartArray().clear();
    g_activeChart().reset();
    g_chartListRefreshed() = false;
  }

  // A chart set of one chart whose index and archive the service publishes.
  itemChartPtr publish(const std::string &sku, const std::string &code, const std::string &chart,
                       const std::string &zip) {
    auto set = std::make_shared<itemChart>(sku);
    set->productName = "Chart set " + code;
    set->chartSetCode = code;
    set->baseURL = s_service->httpsBase() + "/sets/" + code + "/";
    set->indexURL = s_service->httpsBase() + "/sets/" + code + "/index.xml";
    s_service->writeFile("sets/" + code + "/index.xml",
                         "<charts><chart><title>" + chart + "</title><x_quorel_bzb_name>" + chart +
                             ".zip</x_quorel_bzb_name></chart></charts>");
    s_service->writeFile("sets/" + code + "/" + chart + ".zip", zip);
    return set;
  }

  void click(wxWindow *window) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(window);
    window->ProcessWindowEvent(down);
  }
  // As a press of the button would, also when the button is disabled.
  void press(wxButton *button) {
    wxCommandEvent pressed(wxEVT_BUTTON, button->GetId());
    pressed.SetEventObject(button);
    button->ProcessWindowEvent(pressed);
  }

  // The bytes of the archive being downloaded so far: the file takes the
  // archive's name only once complete.
  static size_t archiveBytesSoFar() {
    size_t largest = 0;
    std::error_code ec;
    for (const fs::path &archive : archives())
      largest = std::max(largest, fs::file_size(archive, ec));
    return largest;
  }
  static std::vector<fs::path> archives() {
    const fs::path tmp = ToolkitEnvironment::s_root / "data" / "kav_pi" / "tmp";
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".BZB") found.push_back(it->path());
    return found;
  }

  // Selects the first set, installs it and waits until its archive arrives.
  void startFirstInstall() {
    kavtest::clickRow(m_page->chartList, 0);
    press(m_page->installButton);
    ASSERT_TRUE(runUntil([&] { return archiveBytesSoFar() > 100000; }, std::chrono::seconds(60)))
        << "the first archive does not arrive";
  }

  void expectFirstInstallCompletes() {
    EXPECT_TRUE(runUntil([] { return !g_activeChart(); }, std::chrono::seconds(120)));
    EXPECT_EQ(m_answers.messages, std::vector<std::string>{"Chart installation complete."});
    EXPECT_EQ(kavtest::readFile(m_install / "SET1" / "A1.BAP"), std::string(2 << 20, 'a'));
    EXPECT_EQ(s_service->requestsFor("/sets/SET1/A1.zip"), 1u);
    EXPECT_FALSE(fs::exists(m_install / "SET2"));
    EXPECT_EQ(s_service->requestsFor("/sets/SET2/index.xml"), 0u);
    EXPECT_EQ(s_service->requestsFor("/sets/SET2/B1.zip"), 0u);
    EXPECT_EQ(m_answers.otherDialogs, 0);
  }

  static inline kavtest::VendorService *s_service = nullptr;
  fs::path m_install;
  std::string m_archive;
  DialogAnswers m_answers;
  wxFrame *m_frame = nullptr;
  shopPanel *m_page = nullptr;
};

TEST_F(SecondInstallTest, AnotherSelectionOffersNoInstallWhileADownloadRuns) {
  startFirstInstall();
  kavtest::clickRow(m_page->chartList, 1);
  ASSERT_EQ(m_page->chartList->selectedRow(), 1);
  EXPECT_FALSE(m_page->installButton->IsEnabled());
  EXPECT_FALSE(m_page->refreshButton->IsEnabled());
  EXPECT_TRUE(m_page->cancelButton->IsShown());
  // Pressed all the same, neither starts anything.
  press(m_page->installButton);
  press(m_page->refreshButton);
  EXPECT_EQ(g_activeChart(), g_ChartArray()[0]);
  expectFirstInstallCompletes();
  // Once the install has ended, the selected set may be installed.
  EXPECT_TRUE(m_page->installButton->IsEnabled());
  EXPECT_TRUE(m_page->refreshButton->IsEnabled());
  EXPECT_FALSE(m_page->cancelButton->IsShown());
}

// The end event of a transfer that is not the running one (here one without
// any transfer's id) changes nothing: the running transfer goes on into its
// own stream and is unpacked once, when it has really ended.
TEST_F(SecondInstallTest, ALateEndEventOfAnotherTransferIsIgnored) {
  startFirstInstall();
  wxQueueEvent(g_downloadHandler(), new wxCurlEndPerformEvent("https://elsewhere/A0.zip", 200, true));
  expectFirstInstallCompletes();
}

}  // namespace

namespace {

// "Cancel Operation" while the first set downloads and the second is
// selected: the download of the set being installed is dropped, the page
// says the operation was cancelled, and nothing of it stays on disk.
TEST_F(SecondInstallTest, CancelDropsTheDownloadOfTheSetBeingInstalled) {
  startFirstInstall();
  kavtest::clickRow(m_page->chartList, 1);
  const wxString elsewhere = "/elsewhere/B1.BZB";
  g_ChartArray()[1]->downloadFile = elsewhere;
  press(m_page->cancelButton);
  ASSERT_TRUE(runUntil([&] { return !m_answers.messages.empty(); }, std::chrono::seconds(60)));
  EXPECT_EQ(m_answers.messages, std::vector<std::string>{"Chart download cancelled."});
  EXPECT_EQ(g_ChartArray()[1]->downloadFile, elsewhere);
  EXPECT_TRUE(g_ChartArray()[0]->downloadFile.empty());
  EXPECT_EQ(m_page->statusText->GetLabel(), "Status:  Cancelled.");
  EXPECT_EQ(m_page->busyIndicator->GetValue(), 0);
  EXPECT_TRUE(archives().empty());
  EXPECT_FALSE(fs::exists(m_install / "SET1" / "A1.BAP"));
  EXPECT_TRUE(m_page->installButton->IsEnabled());
}

// The page goes while the first of two archives unpacks (the unpacking lets
// events run between files): the unpack stops at its next entry, nothing of
// the set stays, nothing reaches the page any more, the second archive is
// never fetched and no box shows.
TEST_F(SecondInstallTest, APageDestroyedWhileAnArchiveUnpacksStopsTheInstall) {
  kavtest::ZipBuilder many;
  for (int i = 0; i < 400; ++i)
    many.file("A1-" + std::to_string(i) + ".BAP", std::string(16384, 'm'));
  s_service->writeFile("sets/SET1/A1.zip", many.bytes());
  s_service->writeFile("sets/SET1/A2.zip", kavtest::ZipBuilder().file("A2.BAP", "two").bytes());
  s_service->writeFile(
      "sets/SET1/index.xml",
      "<charts><chart><title>A1</title><x_quorel_bzb_name>A1.zip</x_quorel_bzb_name>"
      "</chart><chart><title>A2</title><x_quorel_bzb_name>A2.zip</x_quorel_bzb_name>"
      "</chart></charts>");
  s_service->setModes("[]");
  bool destroyed = false;
  const InstallObserver *gone = m_page;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
    if (destroyed || !m_page->statusText->GetLabel().StartsWith("Unzipping chart files...")) return;
    destroyed = true;
    delete m_page;
    m_page = nullptr;
  });
  watch.Start(5);
  kavtest::clickRow(m_page->chartList, 0);
  press(m_page->installButton);
  ASSERT_TRUE(runUntil([&] { return destroyed && !chartInstall().running(); },
                       std::chrono::seconds(120)))
      << "the page was " << (destroyed ? "" : "not ") << "destroyed during the unpacking";
  watch.Stop();
  // Long enough for a pipeline that went on to ask for the second archive.
  runUntil([] { return false; }, std::chrono::seconds(2));
  EXPECT_FALSE(chartInstall().observedBy(gone));
  EXPECT_FALSE(fs::exists(m_install / "SET1"));
  EXPECT_EQ(s_service->requestsFor("/sets/SET1/A2.zip"), 0u);
  EXPECT_TRUE(m_answers.messages.empty());
  EXPECT_TRUE(archives().empty());
}

}  // namespace
