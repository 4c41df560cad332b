// A real install of a set of three archives from the loopback vendor
// service, in this process with the page in a window, interrupted in each of
// its states: a Cancel, the page's closing or a failure at a known step
// (caught as the step's own command or event arrives) leaves none of the
// set's charts under their final names, unless the table lets the set
// finish, and says so.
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
#include "wx_curl_events.h"
#include "zip_builder.h"

namespace fs = std::filesystem;

namespace {

using kavtest::DialogAnswers;
using kavtest::ToolkitEnvironment;
using kavtest::runUntil;

// Where the test steps in: the n-th arrival of a command or event, before
// the install handles it.
enum class Moment { QueueStart, SecondArchiveOnTheWire, SecondArchiveUnpacking, Finish };
// Cancel presses the page's button and leaves the page in place; PageClosed deletes the page while
// its frame stays.
enum class Interruption { Cancel, PageClosed };

// The name also serves as the test's name and as part of its scratch folder's name, so it must be
// unique and fit for both.
struct Case {
  const char *name;
  Moment moment;
  Interruption interruption;
  bool setStays;  // the table lets the set finish
};

// Only one row lets the set finish: the page closed once the finish command has arrived. A Cancel
// at that same moment still takes everything back.
const Case kCases[] = {
    {"CancelWhileArmed", Moment::QueueStart, Interruption::Cancel, false},
    {"CancelWhileDownloading", Moment::SecondArchiveOnTheWire, Interruption::Cancel, false},
    {"CancelWhileUnpacking", Moment::SecondArchiveUnpacking, Interruption::Cancel, false},
    {"CancelWhileFinishing", Moment::Finish, Interruption::Cancel, false},
    {"PageClosedWhileArmed", Moment::QueueStart, Interruption::PageClosed, false},
    {"PageClosedWhileDownloading", Moment::SecondArchiveOnTheWire, Interruption::PageClosed,
     false},
    {"PageClosedWhileUnpacking", Moment::SecondArchiveUnpacking, Interruption::PageClosed, false},
    {"PageClosedWhileFinishing", Moment::Finish, Interruption::PageClosed, true},
};

// wxWidgets shows a registered filter each event before its handlers run, which lets the test step
// in ahead of the install. It acts once per run, and each event still goes on to its handlers.
class MomentWatch : public wxEventFilter {
 public:
  MomentWatch(Moment moment, std::function<void(bool queued)> act)
      : m_moment(moment), m_act(std::move(act)) {}
  bool acted = false;
  int FilterEvent(wxEvent &event) override {
    if (acted) return Event_Skip;
    const bool command = event.GetEventType() == wxEVT_BUTTON;
    // Counted before the moment is tested, so the second arrival is already seen as 2. While the
    // count is 1, the first archive has arrived and a download event belongs to the second.
    if (command && event.GetId() == ID_CMD_ARCHIVE_DONE) ++m_archivesDone;
    const bool now =
        (m_moment == Moment::QueueStart && command && event.GetId() == ID_CMD_QUEUE_START) ||
        (m_moment == Moment::SecondArchiveOnTheWire && m_archivesDone == 1 &&
         event.GetEventType() == wxCURL_DOWNLOAD_EVENT) ||
        (m_moment == Moment::SecondArchiveUnpacking && command &&
         event.GetId() == ID_CMD_ARCHIVE_DONE && m_archivesDone == 2) ||
        (m_moment == Moment::Finish && command && event.GetId() == ID_CMD_FINISH);
    if (!now) return Event_Skip;
    // Set before acting, because the interruption sends events of its own that pass through this
    // filter again; they must not trigger a second one.
    acted = true;
    // An unpack has not begun when its command arrives: the interruption
    // is queued, to be heard while the unpack lets events run.
    m_act(m_moment == Moment::SecondArchiveUnpacking);
    return Event_Skip;
  }

 private:
  Moment m_moment;
  std::function<void(bool)> m_act;
  int m_archivesDone = 0;
};

// The vendor service is shared by all cases, since only its files and modes change, while the
// page, the frame and the scratch folder are made anew for each.
class InstallCourseTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { s_service = new kavtest::VendorService(); }
  static void TearDownTestSuite() {
    delete s_service;
    s_service = nullptr;
  }

  void SetUp() override {
    if (!ToolkitEnvironment::s_ready) GTEST_SKIP() << "no display";
    ASSERT_TRUE(s_service->ok());
    m_install = s_service->scratchDir(std::string("course-") + GetParam().name);
    // What an earlier case stored or left in the temporary folder is removed, or the checks at the
    // end could find another run's files.
    GetOCPNConfigObject()->DeleteGroup("/PlugIns/kav_pi/charts");
    fs::remove_all(ToolkitEnvironment::s_root / "data" / "kav_pi" / "tmp");
    // The index and archives come over HTTPS from the loopback service, whose certificate is
    // checked against this bundle.
    GetOCPNConfigObject()->Write("/PlugIns/kav_pi/CABundle", wxString(s_service->caBundle()));
    kavhost::hostSettings().chooseDir = m_install.string();
    publishThreeArchives();
    s_service->clearRequests();
    g_chartListRefreshed() = true;
    // Registered before the page exists, so that a dialog is answered at once instead of blocking
    // the test.
    m_answers.Register();
    m_frame = new wxFrame(nullptr, wxID_ANY, "shop", wxDefaultPosition, wxSize(800, 700));
    // The frame is the parent and so owns the page; that is why TearDown destroys only the frame.
    m_page = new shopPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    m_frame->Show();
  }
  // Runs after a skipped SetUp too, hence the null checks. The filter goes first, because its
  // callback uses this test object. Destroy only queues the frame for deletion, so the install is
  // told directly that its page is gone.
  void TearDown() override {
    if (m_watch) wxEvtHandler::RemoveFilter(m_watch.get());
    if (m_frame) m_frame->Destroy();
    chartInstall().pageClosed();
    m_answers.Unregister();
    g_ChartArray().clear();
    g_activeChart().reset();
    g_chartListRefreshed() = false;
  }

  // Archive n holds chart An and a folder of its own with 200 small charts,
  // so that its unpack lets events run many times.
  void publishThreeArchives() {
    std::string index = "<charts>";
    for (int n = 1; n <= 3; ++n) {
      const std::string name = "A" + std::to_string(n);
      kavtest::ZipBuilder zip;
      zip.file(name + ".BAP", "chart " + name);
      zip.directory(name + "-parts/");
      for (int i = 0; i < 200; ++i)
        zip.file(name + "-parts/P" + std::to_string(i) + ".BAP", std::string(4096, 'p'));
      s_service->writeFile("sets/SET1/" + name + ".zip", zip.bytes());
      index += "<chart><title>" + name + "</title><x_quorel_bzb_name>" + name +
               ".zip</x_quorel_bzb_name></chart>";
    }
    s_service->writeFile("sets/SET1/index.xml", index + "</charts>");
    // The second archive is sent in 64 KiB pieces with pauses of 0.05 seconds, so that its
    // transfer lasts long enough to be interrupted.
    s_service->setModes(
        R"([{"mode": "trickle", "path": "/sets/SET1/A2.zip", "chunk": 65536, "delay": 0.05}])");
    auto set = std::make_shared<itemChart>("SKU1");
    set->productName = "Chart set SET1";
    set->chartSetCode = "SET1";
    set->baseURL = s_service->httpsBase() + "/sets/SET1/";
    set->indexURL = s_service->httpsBase() + "/sets/SET1/index.xml";
    // Replaces the whole list, so the set is at index 0, the row the test clicks.
    g_ChartArray() = {set};
  }

  // The handler runs to its end before this returns. The event is sent directly, not as a click,
  // so the button's enabled state does not hold it back.
  void press(wxButton *button) {
    wxCommandEvent pressed(wxEVT_BUTTON, button->GetId());
    pressed.SetEventObject(button);
    button->ProcessWindowEvent(pressed);
  }

  // Not queued, the interruption happens inside the event filter, before the install has handled
  // the event that set it off. Queued, it waits until events next run, which is during the unpack.
  void interrupt(Interruption how, bool queued) {
    if (how == Interruption::Cancel) {
      if (queued) {
        // QueueEvent takes ownership of the event, so it must be on the heap and is not deleted
        // here.
        wxCommandEvent *pressed = new wxCommandEvent(wxEVT_BUTTON, m_page->cancelButton->GetId());
        pressed->SetEventObject(m_page->cancelButton);
        m_page->cancelButton->GetEventHandler()->QueueEvent(pressed);
      } else {
        press(m_page->cancelButton);
      }
      return;
    }
    // Deleting the page also takes it out of its frame. The pointer is cleared because the checks
    // that follow may use the page only while it exists.
    auto close = [this] {
      delete m_page;
      m_page = nullptr;
    };
    if (queued) {
      // Queued on the frame, not on the page, because the page is what the call deletes.
      m_frame->CallAfter(close);
    } else {
      close();
    }
  }

  static inline kavtest::VendorService *s_service = nullptr;
  fs::path m_install;
  DialogAnswers m_answers;
  std::unique_ptr<MomentWatch> m_watch;
  wxFrame *m_frame = nullptr;
  shopPanel *m_page = nullptr;
};

TEST_P(InstallCourseTest, AnInterruptionLeavesNothingOfTheSetOrLetsItFinish) {
  const Case &c = GetParam();
  m_watch = std::make_unique<MomentWatch>(
      c.moment, [this, &c](bool queued) { interrupt(c.interruption, queued); });
  // In place before Install is pressed, or the queue's start could pass unseen.
  wxEvtHandler::AddFilter(m_watch.get());
  kavtest::clickRow(m_page->chartList, 0);
  press(m_page->installButton);
  // Both conditions are needed: an install that is not running may not have reached the moment
  // yet. The printed flag tells a moment that never came from a run that never ended.
  ASSERT_TRUE(runUntil([&] { return m_watch->acted && !chartInstall().running(); },
                       std::chrono::seconds(120)))
      << "acted: " << m_watch->acted;
  // Long enough for a pipeline that went on to ask for the next archive.
  runUntil([] { return false; }, std::chrono::seconds(1));
  const fs::path set = m_install / "SET1";
  if (c.setStays) {
    for (const char *chart : {"A1.BAP", "A2.BAP", "A3.BAP", "chartInfo.txt"})
      EXPECT_TRUE(fs::exists(set / chart)) << chart;
    // No page is left to report to, so a set that finishes this way shows no message.
    EXPECT_TRUE(m_answers.messages.empty());
    EXPECT_FALSE(g_ChartArray()[0]->installLocation.empty());
    return;
  }
  // The whole folder must be gone, including charts from archives unpacked before the
  // interruption.
  EXPECT_FALSE(fs::exists(set)) << "the set's folder holds what the run placed";
  // By the finish all three archives have been fetched, so only the earlier moments can require
  // that the third was never requested.
  if (c.moment != Moment::Finish) {
    EXPECT_EQ(s_service->requestsFor("/sets/SET1/A3.zip"), 0u);
  }
  EXPECT_TRUE(g_ChartArray()[0]->installLocation.empty());
  EXPECT_EQ(g_ChartArray()[0]->getChartStatus(), STAT_READY_DOWNLOAD);
  // The page's controls can be checked only after a Cancel; in the other case the page is deleted
  // and its pointer null.
  if (c.interruption == Interruption::Cancel) {
    EXPECT_EQ(m_answers.messages, std::vector<std::string>{"Chart download cancelled."});
    EXPECT_EQ(m_page->statusText->GetLabel(), "Status:  Cancelled.");
    EXPECT_TRUE(m_page->installButton->IsEnabled());
    EXPECT_FALSE(m_page->cancelButton->IsShown());
  } else {
    EXPECT_TRUE(m_answers.messages.empty());
  }
  std::error_code ec;
  const fs::path tmp = ToolkitEnvironment::s_root / "data" / "kav_pi" / "tmp";
  // With an error code passed in, a missing temporary folder ends the loop before its first pass
  // instead of throwing. No archive file may be left there after an interruption.
  for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec))
    EXPECT_NE(it->path().extension(), ".BZB") << it->path();
}

INSTANTIATE_TEST_SUITE_P(States, InstallCourseTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
